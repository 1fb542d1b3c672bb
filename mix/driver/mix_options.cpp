/*
 * Translates option words into flags, and the flags into the merge mode of the run. Words are
 * applied one at a time to the same options, so "-m2" followed by "-m1" ends as subtitles only.
 */
#include "mix_options.h"

#include "common/ascii.h"

namespace talv {

namespace {

// Each mode option sets both mode flags, so the last one wins.
void set_mode(MixOptions& options, std::uint8_t subs_only, std::uint8_t second_mix) {
    options.bMergeSubsOnly = subs_only;
    options.bMergeSecondMix = second_mix;
}

}  // namespace

bool read_mix_option(MixOptions& options, std::string_view word) {
    if (same_word(word, "-test")) {
        options.bWriteVideos = 0;
    } else if (same_word(word, "-wvid")) {
        options.bWriteVidFiles = 1;
    } else if (same_word(word, "-m0")) {
        set_mode(options, 0, 0);
    } else if (same_word(word, "-m1")) {
        set_mode(options, 1, 0);
    } else if (same_word(word, "-m2")) {
        set_mode(options, 0, 1);
    } else if (same_word(word, "-vi")) {
        options.bShowVideoStats = 1;
    } else if (same_word(word, "-vg")) {
        options.bShowVideoStats = 1;
        options.bShowVideoGraph = 1;
    } else {
        // An unknown word leaves the options as they were.
        return false;
    }
    return true;
}

MergeMode selected_merge_mode(const MixOptions& options) {
    // set_mode never sets both flags, so this order matters only for options filled in some other
    // way.
    if (options.bMergeSubsOnly) return MergeMode::kSubsOnly;
    if (options.bMergeSecondMix) return MergeMode::kSecondMix;
    return MergeMode::kMixOnly;
}

}  // namespace talv
