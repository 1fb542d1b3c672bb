#include "mix_options.h"

namespace talv {

std::uint8_t g_bWriteVideos = 1;
std::uint8_t g_bWriteVidFiles = 0;
std::uint8_t g_bMergeSubsOnly = 1;
std::uint8_t g_bMergeSecondMix = 0;
std::uint8_t g_bShowVideoStats = 0;
std::uint8_t g_bShowVideoGraph = 0;
std::uint32_t g_nAllocationGranularity = 0;

MergeMode selected_merge_mode() {
    if (g_bMergeSubsOnly) return MergeMode::kSubsOnly;
    if (g_bMergeSecondMix) return MergeMode::kSecondMix;
    return MergeMode::kMixOnly;
}

void reset_mix_globals() {
    g_bWriteVideos = 1;
    g_bWriteVidFiles = 0;
    g_bMergeSubsOnly = 1;
    g_bMergeSecondMix = 0;
    g_bShowVideoStats = 0;
    g_bShowVideoGraph = 0;
    g_nAllocationGranularity = 0;
}

}  // namespace talv
