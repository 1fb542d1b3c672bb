// talv-mix's option flags (set by the command line, read-only afterwards).
#pragma once

#include <cstdint>

#include "mix/frames/frame_merger.h"

namespace talv {

extern std::uint8_t g_bWriteVideos;      // "-test" clears it
extern std::uint8_t g_bWriteVidFiles;    // "-wvid"
extern std::uint8_t g_bMergeSubsOnly;    // mode -m1 (the default)
extern std::uint8_t g_bMergeSecondMix;   // mode -m2; both 0 is mode -m0
extern std::uint8_t g_bShowVideoStats;   // "-vi", and "-vg"
extern std::uint8_t g_bShowVideoGraph;   // "-vg"
extern std::uint32_t g_nAllocationGranularity;

// The merge mode the flags choose; -m1 wins over -m2.
[[nodiscard]] MergeMode selected_merge_mode();

// Back to the defaults of a run without options (each test starts here).
void reset_mix_globals();

}  // namespace talv
