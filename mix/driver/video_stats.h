// Reports on a rebuilt video's frame sizes and data rate (options -vi and -vg).
#pragma once

#include <cstdint>
#include <span>

namespace talv {

// Largest frame, highest data rate, and the frame-size and data-rate histograms of a video
// from its frame sizes (at least one).
void print_video_stats(std::span<const std::uint32_t> frame_sizes);

// The data rate over time of a video from its frame sizes, one line per second.
void print_video_graph(std::span<const std::uint32_t> frame_sizes);

}  // namespace talv
