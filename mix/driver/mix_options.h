// talv-mix's option flags, read from the words of a command line and fixed for the run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "mix/frames/frame_merger.h"

namespace talv {

// Each default is the flag of a run without options.
struct MixOptions {
    std::uint8_t bWriteVideos = 1;      // "-test" clears it
    std::uint8_t bWriteVidFiles = 0;    // "-wvid"
    std::uint8_t bMergeSubsOnly = 1;    // mode -m1 (the default)
    std::uint8_t bMergeSecondMix = 0;   // mode -m2; both 0 is mode -m0
    std::uint8_t bShowVideoStats = 0;   // "-vi", and "-vg"
    std::uint8_t bShowVideoGraph = 0;   // "-vg"
};

// Applies one option word (any case) to the options; false when it is none of talv-mix's
// ("-h" included: it is no flag).
[[nodiscard]] bool read_mix_option(MixOptions& options, std::string_view word);

// A mode word as talv-edition's help lists it, in mode order.
struct MixModeHelp {
    std::string_view word;    // "-m1"
    std::string_view effect;  // "to merge subtitles from a subs-only MIX file": no full stop
    int mode;                 // the word's digit
    bool is_default;          // what a run without a mode word has
};
[[nodiscard]] std::vector<MixModeHelp> mix_mode_help();

// The usage text's lines of the mode words.
void print_mode_usage();

// The merge mode the flags choose; -m1 wins over -m2.
[[nodiscard]] MergeMode selected_merge_mode(const MixOptions& options);

}  // namespace talv
