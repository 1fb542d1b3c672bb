#include "edition/check/original_places.h"

#include <algorithm>
#include <tuple>

#include "common/byte_order.h"
#include "common/output.h"
#include "common/track_units.h"
#include "edition/run/positional_read.h"
#include "mix/checked_places.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/row_rebuild.h"
#include "mix/driver/video_table.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/video_formats.h"
#include "patch/checked_places.h"

namespace talv {

namespace {

constexpr std::uint32_t kSectorBytes = 2048;
// User data taken from offset 24 of each raw sector instead of 16: every byte sits 8 early.
constexpr std::uint32_t kModeShift = 8;

PlaceBytes place_bytes(const PatchPlaceBytes& bytes) {
    return {bytes.iso, bytes.expected, bytes.mask};
}

// What talv-patch compares, with what it writes where its engine does.
void add_patch_places(std::vector<CheckedPlace>& places) {
    for (const PatchCheckedPlace& place : patch_checked_places()) {
        std::optional<PlaceBytes> either;
        if (place.either) either = place_bytes(*place.either);
        places.push_back(
            {place_bytes(place.bytes), either, place.patched, false, place.compared});
    }
}

// The start of each video, which talv-mix compares, and the overlays' video tables, which it
// rewrites.
void add_mix_places(std::vector<CheckedPlace>& places) {
    for (const MixCheckedPlace& place : mix_checked_places()) {
        const std::vector<std::uint8_t> every_bit(place.expected.size(), 0xFF);
        places.push_back({{place.iso, place.expected, every_bit}, std::nullopt, std::nullopt,
                          place.video_table, !place.video_table});
    }
}

auto key_of(const CheckedPlace& place) {
    const PlaceBytes& b = place.bytes;
    return std::tuple(b.iso, b.expected, b.mask, place.either.has_value());
}

std::vector<CheckedPlace> build_places() {
    std::vector<CheckedPlace> places;
    add_patch_places(places);
    add_mix_places(places);
    // Two records that compare the same bytes are one place (the later one's writes win).
    std::stable_sort(places.begin(), places.end(), [](const CheckedPlace& a, const CheckedPlace& b) {
        return key_of(a) < key_of(b);
    });
    std::vector<CheckedPlace> unique;
    for (const CheckedPlace& place : places) {
        if (!unique.empty() && key_of(unique.back()) == key_of(place)) {
            if (place.patched) unique.back().patched = place.patched;
            unique.back().compared = unique.back().compared || place.compared;
            continue;
        }
        unique.push_back(place);
    }
    return unique;
}

bool holds(TrackReader& track, std::span<const std::uint8_t> expected,
           std::span<const std::uint8_t> mask, std::uint32_t at) {
    std::vector<std::uint8_t> here(expected.size());
    if (!track.read(at, here)) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (((here[i] ^ expected[i]) & mask[i]) != 0) return false;
    }
    return true;
}

bool holds(TrackReader& track, const PlaceBytes& place, std::uint32_t at) {
    return holds(track, place.expected, place.mask, at);
}

bool passes(TrackReader& track, const CheckedPlace& place) {
    return holds(track, place.bytes, place.bytes.iso) ||
           (place.either && holds(track, *place.either, place.either->iso));
}

// The bytes a rebuilt video may take for each frame: its header and 13 chunks of at least
// their header and trailer; at most what its picture and sound sizes describe (S is as wide
// as P).
constexpr std::uint64_t kLeastFrameBytes =
    kFrameHeaderSize + kRowsPerFrame * (kChunkHeaderSize + kChunkTrailerSize);
constexpr std::uint64_t kMostFrameBytes = kFrameHeaderSize + 2 * std::uint64_t{kMaxPictureSize};

// A rebuilt video's first frame: its row 0 type where a video's is, and sizes within the video.
// A frame cut off by the track's end cannot be looked at, and passes.
bool starts_a_video(TrackReader& track, const VideoRecord& video) {
    std::array<std::uint8_t, kFrameHeaderSize + kChunkHeaderSize> frame{};
    if (std::uint64_t{video.iso_address} + frame.size() > track.size()) return true;
    if (!track.read(video.iso_address, frame)) return false;
    return chunk_type(frame.data() + kFrameHeaderSize) == kChunkTypeFirstRow &&
           kFrameHeaderSize + get_le16(frame.data()) + get_le16(frame.data() + 2) <= video.size;
}

// The video-location block of every overlay, when they all hold the same one.
std::optional<OverlayBlock> one_block_in_every_overlay(TrackReader& track) {
    std::optional<OverlayBlock> block;
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        OverlayBlock here{};
        if (!track.read(overlay_block_iso(*overlay), here)) return std::nullopt;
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

bool TrackReader::read(std::uint64_t at, std::span<std::uint8_t> bytes) {
    if (m_failure != kErrorSuccess || at > m_size || bytes.size() > m_size - at) return false;
    m_failure = read_exactly(m_file, at, bytes);
    return m_failure == kErrorSuccess;
}

std::optional<RemixedVideos> remixed_videos(TrackReader& track) {
    const std::optional<OverlayBlock> block = one_block_in_every_overlay(track);
    if (!block) return std::nullopt;
    std::optional<RemixedVideos> remix = remix_of_block(*block);
    if (!remix) return std::nullopt;
    for (const VideoRecord& video : remix->table) {
        if (video.iso_address == 0) break;
        // A cut track has lost the new video area: what is not there cannot be looked at.
        if (!starts_a_video(track, video)) return std::nullopt;
    }
    return remix;
}

std::span<const CheckedPlace> checked_places() {
    static const std::vector<CheckedPlace> aCheckedPlaces = build_places();
    return aCheckedPlaces;
}

PlaceComparison compare_places(TrackReader& track) {
    static constexpr std::array<std::uint8_t, 4> aEveryBit = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::optional<RemixedVideos> remix = remixed_videos(track);
    PlaceComparison result;
    for (const CheckedPlace& place : checked_places()) {
        ++result.checked;
        if (passes(track, place)) continue;
        if (result.differ++ == 0) result.first_differing = place.bytes.iso;

        const PlaceBytes& bytes = place.bytes;
        const std::size_t count = bytes.expected.size();
        const std::uint32_t in_sector = bytes.iso % kSectorBytes;
        if (in_sector >= kModeShift && in_sector + count <= kSectorBytes) {
            ++result.could_show_shift;
            if (holds(track, bytes, bytes.iso - kModeShift)) ++result.shifted;
        }
        if (place.patched) {
            ++result.could_show_patch;
            if (holds(track, std::span(*place.patched).first(count),
                      std::span(aEveryBit).first(count), bytes.iso)) {
                ++result.patched;
            }
        }
        const std::uint64_t end = std::uint64_t{bytes.iso} + count;
        const bool in_old_area = bytes.iso >= kOldVideoAreaStart && end <= kOldVideoAreaEnd;
        if (place.video_table || in_old_area) {
            ++result.could_show_remix;
            if (remix && (place.video_table || end <= remix->old_area_end)) ++result.remixed;
        }
    }
    return result;
}

}  // namespace talv
