/*
 * Turns command-line words into the run's option flags and describes the merge modes for help
 * output. One table of mode words serves the parser, the help rows and the usage lines, so a row
 * added there reaches all three. Words are applied one at a time to the same options object, and
 * the merge mode is worked out from its flags afterwards.
 */
#include "mix_options.h"

#include <string>

#include "common/ascii.h"
#include "common/output.h"

namespace talv {

namespace {

// Each mode word sets both mode flags, so the last one wins. Row k is mode -mk.
struct ModeRow {
    const char* word;
    std::uint8_t subs_only;
    std::uint8_t second_mix;
    const char* effect;
};

// clang-format off
constexpr ModeRow aModeWords[] = {
    {"-m0", 0, 0, "to take video and subs from a single MIX file"},  // 0
    {"-m1", 1, 0, "to merge subtitles from a subs-only MIX file"},   // 1
    {"-m2", 0, 1, "to merge subtitles from a 2nd MIX file"},         // 2
};
// clang-format on

const ModeRow* mode_row(std::string_view word) {
    for (const ModeRow& row : aModeWords) {
        if (same_word(word, row.word)) return &row;
    }
    return nullptr;
}

}  // namespace

bool read_mix_option(MixOptions& options, std::string_view word) {
    if (same_word(word, "-test")) {
        options.bWriteVideos = 0;
    } else if (same_word(word, "-wvid")) {
        options.bWriteVidFiles = 1;
    } else if (const ModeRow* mode = mode_row(word)) {
        // Both flags are written even when one is 0: -m1 then -m2 gives 1,0 and then 0,1, so no
        // earlier mode lingers.
        options.bMergeSubsOnly = mode->subs_only;
        options.bMergeSecondMix = mode->second_mix;
    } else if (same_word(word, "-vi")) {
        options.bShowVideoStats = 1;
    } else if (same_word(word, "-vg")) {
        options.bShowVideoStats = 1;
        options.bShowVideoGraph = 1;
    } else {
        return false;
    }
    return true;
}

std::vector<MixModeHelp> mix_mode_help() {
    const MixOptions defaults;
    std::vector<MixModeHelp> help;
    int mode = 0;
    for (const ModeRow& row : aModeWords) {
        const bool is_default =
            defaults.bMergeSubsOnly == row.subs_only && defaults.bMergeSecondMix == row.second_mix;
        // The number is the row's position, not parsed from the word, so the table must stay in
        // digit order.
        help.push_back({row.word, row.effect, mode++, is_default});
    }
    return help;
}

void print_mode_usage() {
    for (const ModeRow& row : aModeWords) {
        // Quoted before padding, so the width of 7 counts the quotes too: "-m0" takes 5 columns
        // and gets 2 spaces.
        const std::string quoted = std::string("\"") + row.word + "\"";
        out_printf("Opt: %-7s %s.\n", quoted.c_str(), row.effect);
    }
}

MergeMode selected_merge_mode(const MixOptions& options) {
    if (options.bMergeSubsOnly) return MergeMode::kSubsOnly;
    if (options.bMergeSecondMix) return MergeMode::kSecondMix;
    return MergeMode::kMixOnly;
}

}  // namespace talv
