#include "remix_trace.h"

#include <algorithm>
#include <array>

#include "common/byte_order.h"
#include "common/output.h"
#include "common/track_units.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/video_formats.h"
#include "row_rebuild.h"

namespace talv {

namespace {

// The bytes a rebuilt video may take for each frame: its header and 13 chunks of at least
// their header and trailer; at most what its picture and sound sizes describe (S is as wide
// as P).
constexpr std::uint64_t kLeastFrameBytes =
    kFrameHeaderSize + kRowsPerFrame * (kChunkHeaderSize + kChunkTrailerSize);
constexpr std::uint64_t kMostFrameBytes = kFrameHeaderSize + 2 * std::uint64_t{kMaxPictureSize};

// A rebuilt video's first frame: its row 0 type where a video's is, and sizes within the video.
// A frame cut off by the track's end cannot be looked at, and passes.
bool starts_a_video(const TrackBytesReader& read, std::uint64_t track_size,
                    const VideoRecord& video) {
    std::array<std::uint8_t, kFrameHeaderSize + kChunkHeaderSize> frame{};
    if (std::uint64_t{video.iso_address} + frame.size() > track_size) return true;
    if (!read(video.iso_address, frame)) return false;
    return chunk_type(frame.data() + kFrameHeaderSize) == kChunkTypeFirstRow &&
           kFrameHeaderSize + get_le16(frame.data()) + get_le16(frame.data() + 2) <= video.size;
}

// The video-location block of every overlay, when they all hold the same one.
std::optional<OverlayBlock> one_block_in_every_overlay(const TrackBytesReader& read) {
    std::optional<OverlayBlock> block;
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        OverlayBlock here{};
        if (!read(overlay_block_iso(*overlay), here)) return std::nullopt;
        // The remix writes one block into every overlay.
        if (block && here != *block) return std::nullopt;
        block = here;
    }
    return block;
}

}  // namespace

std::optional<RemixedVideos> remix_of_block(
    std::span<const std::uint8_t, kOverlayBlockSize> block) {
    const OverlayBlockRows rows = read_overlay_video_block(block);
    RemixedVideos remix{aVideoLocations, 0};
    std::array<VideoArea, 2> areas = {kOldVideoAreaAtStart, kNewVideoAreaAtStart};
    // The block keeps half of each size: a stream of a whole number of sectors and one byte
    // reads as a byte short, and the next video of its area starts a sector later.
    std::array<bool, 2> may_be_a_sector_longer = {false, false};
    const OutputMute quiet;  // place_in_area says when a video overruns its area
    for (std::size_t i = 0; i < rows.size(); ++i) {
        VideoRecord& row = remix.table[i];
        const OverlayBlockRow& read = rows[i];
        if (read.frames != row.frames) return std::nullopt;  // a remix keeps every frame
        const std::uint64_t frames = read.frames;
        if (read.size < frames * kLeastFrameBytes || read.size > frames * kMostFrameBytes) {
            return std::nullopt;
        }
        const std::size_t which = row.new_area != 0 ? 1 : 0;
        VideoArea& area = areas[which];
        if (may_be_a_sector_longer[which] && read.iso_address == area.next + kSectorSize) {
            area.next += kSectorSize;
        }
        const auto padding = static_cast<std::uint32_t>(video_padding(read.size));
        const std::optional<std::uint32_t> place = place_in_area(area, read.size + padding);
        if (!place || *place != read.iso_address) return std::nullopt;
        may_be_a_sector_longer[which] = read.size % kSectorSize == 0;
        row.iso_address = *place;
        row.size = read.size;
    }
    // Also refuses a sector that the reading wrapped.
    const OverlayBlock again = build_overlay_video_block(remix.table);
    if (!std::equal(again.begin(), again.end(), block.begin())) return std::nullopt;
    remix.old_area_end = areas[0].next;
    return remix;
}

std::optional<RemixedVideos> remixed_videos(const TrackBytesReader& read,
                                            std::uint64_t track_size) {
    const std::optional<OverlayBlock> block = one_block_in_every_overlay(read);
    if (!block) return std::nullopt;
    std::optional<RemixedVideos> remix = remix_of_block(*block);
    if (!remix) return std::nullopt;
    for (const VideoRecord& video : remix->table) {
        if (video.iso_address == 0) break;
        // A cut track has lost the new video area: what is not there cannot be looked at.
        if (!starts_a_video(read, track_size, video)) return std::nullopt;
    }
    return remix;
}

}  // namespace talv
