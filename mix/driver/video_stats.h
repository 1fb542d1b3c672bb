// Reports on a rebuilt video's frame sizes and data rate (options -vi and -vg).
#pragma once

#include <cstdint>
#include <span>

namespace talv {

// Largest frame, highest data rate, and the frame-size and data-rate histograms of the video
// last merged.
void show_video_stats();

// The data rate over time of the video last merged, one line per second.
void show_video_graph();

// The same over given frame sizes (at least one).
void print_video_stats(std::span<const std::uint32_t> frame_sizes);
void print_video_graph(std::span<const std::uint32_t> frame_sizes);

}  // namespace talv
