// What a remix leaves on a track that tells it has run there: the video table it wrote into
// every overlay, and a frame that fits at each place that table gives. talv-edition's first
// step reads it (mix/check.h) to name a track talv-mix has already run on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "overlay_table.h"
#include "video_table.h"

namespace talv {

// A remix as a track's overlays tell of it: the video table that talv-mix left in their blocks,
// and the end of the videos it packed into the old video area.
struct RemixedVideos {
    VideoTable table;
    std::uint32_t old_area_end = 0;
};

// Fills `into` with the track's bytes from ISO offset `offset`; false when they cannot all be
// had (past the track's end, or a failed read).
using TrackBytesReader =
    std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The table of a remix that leaves this video-location block: each video's frame count as the
// original's, a size its frames fit, the videos one after another from the start of their
// area, in the table's order. None otherwise (the original's own block is none: it keeps its
// twelfth video in the old area).
[[nodiscard]] std::optional<RemixedVideos> remix_of_block(
    std::span<const std::uint8_t, kOverlayBlockSize> block);

// The remix whose writes a track of track_size bytes holds: every overlay holds one block, a
// remix's (remix_of_block), and each video of it that lies within the track starts with a frame
// that fits it. None otherwise, and when a read fails.
[[nodiscard]] std::optional<RemixedVideos> remixed_videos(const TrackBytesReader& read,
                                                          std::uint64_t track_size);

}  // namespace talv
