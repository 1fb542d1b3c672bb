// The reading of a track talv-mix has already run on: the table its overlays' video-location
// blocks give, and the first frame at each place of it, read through the caller's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "mix/check.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/remix_trace.h"
#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kTableBytes = 16 * 12;  // 16 videos: sector, half the size, frames

std::uint32_t whole_sectors(std::uint32_t bytes) { return (bytes + 2047) / 2048 * 2048; }

// A table as talv-mix leaves one, laid out here by hand: every video 1000 bytes longer than the
// original's, packed from the start of its area (0x129000, or 0x15C46000 for the twelfth).
VideoTable a_remixed_table() {
    VideoTable table = aVideoLocations;
    std::uint32_t old_next = 0x00129000;
    for (std::size_t i = 0; i < 16; ++i) {
        table[i].size += 1000;
        if (i == 11) {
            table[i].iso_address = 0x15C46000;
        } else {
            table[i].iso_address = old_next;
            old_next += whole_sectors(table[i].size);
        }
    }
    return table;
}

TEST(RemixedTables, OnlyTheBlockOfARemixGivesATable) {
    const VideoTable laid_out = a_remixed_table();
    const std::optional<RemixedVideos> remix = remix_of_block(build_overlay_video_block(laid_out));
    ASSERT_TRUE(remix.has_value());
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(remix->table[i].iso_address, laid_out[i].iso_address) << i;
        EXPECT_EQ(remix->table[i].size, laid_out[i].size) << i;
        EXPECT_EQ(remix->table[i].frames, laid_out[i].frames) << i;
    }
    EXPECT_EQ(remix->old_area_end, laid_out[15].iso_address + whole_sectors(laid_out[15].size));

    // The original's block, blocks of one byte value, and any bytes at all are no remix's.
    EXPECT_FALSE(remix_of_block(build_overlay_video_block(aVideoLocations)).has_value());
    for (int fill : {0x00, 0xFF}) {
        OverlayBlock block;
        block.fill(static_cast<std::uint8_t>(fill));
        EXPECT_FALSE(remix_of_block(block).has_value()) << fill;
    }
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        const Bytes bytes = test::random_bytes(kTableBytes, seed);
        EXPECT_FALSE(remix_of_block(std::span<const std::uint8_t, kTableBytes>(bytes.data(),
                                                                               kTableBytes))
                         .has_value())
            << seed;
    }
    // Nor a remix's with the twelfth video left in the old area, where it has no place.
    VideoTable kept = laid_out;
    kept[11].iso_address = kept[10].iso_address + whole_sectors(kept[10].size);
    EXPECT_FALSE(remix_of_block(build_overlay_video_block(kept)).has_value());
}

// A track of `size` bytes, all zeros but for the pieces laid on it; a read from `failing` fails.
struct SparseTrack {
    std::uint64_t size = kRemixedTrackSize;
    std::map<std::uint64_t, Bytes> pieces;
    std::optional<std::uint64_t> failing;

    bool read(std::uint64_t at, std::span<std::uint8_t> into) const {
        if (at > size || into.size() > size - at || at == failing) return false;
        std::fill(into.begin(), into.end(), std::uint8_t{0});
        for (const auto& [start, bytes] : pieces) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const std::uint64_t here = start + i;
                if (here >= at && here < at + into.size()) into[here - at] = bytes[i];
            }
        }
        return true;
    }
};

// Every overlay holding the block of `table`, and at each of its videos a frame of P 0x100 and
// S 0x10 bytes whose row 0 starts as a video's does.
SparseTrack a_remixed_track(const VideoTable& table) {
    SparseTrack track;
    const OverlayBlock block = build_overlay_video_block(table);
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        track.pieces[overlay_block_iso(*overlay)] = Bytes(block.begin(), block.end());
    }
    for (const VideoRecord& video : table) {
        if (video.iso_address == 0) break;
        track.pieces[video.iso_address] = {0x00, 0x01, 0x10, 0x00, 0xFF, 0xFF, 0x00, 0x84};
    }
    return track;
}

std::optional<RemixedVideos> remix_in(const SparseTrack& track) {
    return remixed_videos(
        [&track](std::uint64_t at, std::span<std::uint8_t> into) { return track.read(at, into); },
        track.size);
}

struct TrackCase {
    const char* name;
    std::function<void(VideoTable&)> change_table;  // before the track is laid out; may be null
    std::function<void(SparseTrack&)> change_track;
    bool remix_read;
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

const std::uint32_t kFirstVideo = 0x00129000;
const std::uint32_t kTwelfthVideo = 0x15C46000;

// The last video as short as its 243 frames may be (160 bytes each) and a little more, so that
// its first frame (4 + P + S bytes) may overrun it.
constexpr std::uint32_t kShortLastVideo = 40000;
void shorten_last_video(VideoTable& table) { table[15].size = kShortLastVideo; }

// Gives the last video's first frame a picture of `p` bytes.
void set_last_picture_size(SparseTrack& track, std::uint16_t p) {
    Bytes& frame = track.pieces[a_remixed_table()[15].iso_address];
    frame[0] = static_cast<std::uint8_t>(p);
    frame[1] = static_cast<std::uint8_t>(p >> 8);
}

// clang-format off
const TrackCase aTrackCases[] = {
    {"AsTheRemixLeftIt", nullptr, [](SparseTrack&) {}, true},
    // Cut back to the original's size: the twelfth video's frame is gone, and is not looked at.
    {"CutWhereTheNewAreaStarts", nullptr,
     [](SparseTrack& track) { track.size = kTwelfthVideo; }, true},
    {"CutInTheTwelfthVideosFrame", nullptr,
     [](SparseTrack& track) { track.size = kTwelfthVideo + 7; }, true},
    {"AFrameAsLongAsItsVideo", shorten_last_video,
     [](SparseTrack& track) { set_last_picture_size(track, kShortLastVideo - 4 - 0x10); },
     true},
    {"AFrameAByteLongerThanItsVideo", shorten_last_video,
     [](SparseTrack& track) { set_last_picture_size(track, kShortLastVideo - 4 - 0x10 + 1); },
     false},
    {"OneOverlayKeepsTheOriginalBlock", nullptr,
     [](SparseTrack& track) {
         const OverlayBlock original = build_overlay_video_block(aVideoLocations);
         track.pieces[overlay_block_iso(aOverlayLocations[5])] =
             Bytes(original.begin(), original.end());
     }, false},
    {"EveryOverlayKeepsTheOriginalBlock", nullptr,
     [](SparseTrack& track) {
         const OverlayBlock original = build_overlay_video_block(aVideoLocations);
         for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0;
              ++overlay) {
             track.pieces[overlay_block_iso(*overlay)] = Bytes(original.begin(), original.end());
         }
     }, false},
    {"AVideoStartsWithAnotherRow", nullptr,
     [](SparseTrack& track) { track.pieces[kFirstVideo][5] = 0xF8; }, false},
    {"TheTwelfthVideosFrameIsMissing", nullptr,
     [](SparseTrack& track) { track.pieces.erase(kTwelfthVideo); }, false},
    {"AnOverlaysReadFails", nullptr,
     [](SparseTrack& track) { track.failing = overlay_block_iso(aOverlayLocations[3]); }, false},
    {"AVideoStartsReadFails", nullptr,
     [](SparseTrack& track) { track.failing = kFirstVideo; }, false},
    // An overlay past the track's end holds no block.
    {"CutBeforeAnOverlaysBlock", nullptr,
     [](SparseTrack& track) { track.size = overlay_block_iso(aOverlayLocations[4]) + 100; }, false},
};
// clang-format on

class RemixedTrackReading : public ::testing::TestWithParam<TrackCase> {};

TEST_P(RemixedTrackReading, GivesTheTableOnlyWhereEveryOverlayAndVideoTellOfIt) {
    const TrackCase& c = GetParam();
    VideoTable laid_out = a_remixed_table();
    if (c.change_table) c.change_table(laid_out);
    SparseTrack track = a_remixed_track(laid_out);
    c.change_track(track);
    const std::optional<RemixedVideos> remix = remix_in(track);
    ASSERT_EQ(remix.has_value(), c.remix_read);
    if (!remix) return;
    for (std::size_t i = 0; i < laid_out.size(); ++i) {
        EXPECT_EQ(remix->table[i].iso_address, laid_out[i].iso_address) << i;
        EXPECT_EQ(remix->table[i].size, laid_out[i].size) << i;
    }
    EXPECT_EQ(remix->old_area_end, laid_out[15].iso_address + whole_sectors(laid_out[15].size));
}

INSTANTIATE_TEST_SUITE_P(Track, RemixedTrackReading, ::testing::ValuesIn(aTrackCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talv
