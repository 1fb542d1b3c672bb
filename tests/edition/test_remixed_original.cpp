// Step 1 and a track that talv-mix has already run on, whole or cut back to the original's
// size: the overlays' video tables are checked places, and a track whose differing places are
// talv-mix's, holding what it writes there, is named as one. Nothing is written for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "edition/check/original_places.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/video_table.h"
#include "tests/edition/original_fixture.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Where the eight overlays keep their video tables: each region's first byte holds RAM
// 0x10000, so a table at RAM r of the region at s lies at s + r - 0x10000.
// clang-format off
constexpr std::uint32_t aOverlayTableIso[] = {
    0x00012394,  // Main Front End:              0x00009000 + 0x00019394 - 0x10000
    0x1258BAAC,  // Music Test Mode:             0x12566000 + 0x00035AAC - 0x10000
    0x125A8D68,  // Play Regular Video:          0x125A6000 + 0x00012D68 - 0x10000
    0x138C10DC,  // Play Kelmorvin Intro:        0x138BA000 + 0x000170DC - 0x10000
    0x14B165F4,  // Play End-of-Game Video:      0x14A4A000 + 0x000DC5F4 - 0x10000
    0x12764FD4,  // Anime Mode, Level 1 normal:  0x126AA000 + 0x000CAFD4 - 0x10000
    0x13B84FB8,  // Anime Mode, Level 1 easy:    0x13ACA000 + 0x000CAFB8 - 0x10000
    0x14345020,  // Anime Mode, Level 1 hard:    0x1428A000 + 0x000CB020 - 0x10000
};
// clang-format on
constexpr std::size_t kTableBytes = 16 * 12;  // 16 videos: sector, half the size, frames

// The original's first and last rows, worked out by hand from the video table's disc sector,
// size and frame columns (little-endian words).
// clang-format off
const Bytes aFirstRow = {0x10, 0x0A, 0x00, 0x00,   // sector 2576
                         0xF2, 0xFE, 0xFF, 0x00,   // 33553892 / 2
                         0x4F, 0x07, 0x00, 0x00};  // 1871 frames
const Bytes aLastRow  = {0x6C, 0xAC, 0x01, 0x00,   // sector 109676
                         0x05, 0x51, 0x22, 0x00,   // 4497930 / 2
                         0xF3, 0x00, 0x00, 0x00};  // 243 frames
// clang-format on

TEST(OverlayTablePlaces, AreCheckedWhereTheOverlaysHoldThemAsTheOriginalTableGivesThem) {
    const std::span<const CheckedPlace> places = checked_places();
    std::vector<std::uint32_t> found;
    for (const CheckedPlace& place : places) {
        if (!place.video_table) continue;
        found.push_back(place.bytes.iso);
        const Bytes& expected = place.bytes.expected;
        ASSERT_EQ(expected.size(), kTableBytes);
        EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 12), aFirstRow);
        EXPECT_EQ(Bytes(expected.end() - 12, expected.end()), aLastRow);
        EXPECT_EQ(place.bytes.mask, Bytes(kTableBytes, 0xFF));
        EXPECT_FALSE(place.either.has_value());
        EXPECT_FALSE(place.patched.has_value());
    }
    std::vector<std::uint32_t> stated(std::begin(aOverlayTableIso), std::end(aOverlayTableIso));
    std::sort(stated.begin(), stated.end());
    EXPECT_EQ(found, stated);  // in ISO order, each once

    // No other place lies in a table, and the whole list stays in ISO order.
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(places[i - 1].bytes.iso, places[i].bytes.iso) << i;
        }
        if (places[i].video_table) continue;
        for (std::uint32_t table : stated) {
            const std::uint32_t at = places[i].bytes.iso;
            EXPECT_FALSE(at + places[i].bytes.expected.size() > table && at < table + kTableBytes)
                << "place 0x" << std::hex << at << " lies in the table at 0x" << table;
        }
    }
}

TEST(OverlayTableReading, GivesEachRowsPlaceSizeAndFrames) {
    OverlayBlock block{};
    std::copy(aFirstRow.begin(), aFirstRow.end(), block.begin());
    std::copy(aLastRow.begin(), aLastRow.end(), block.end() - 12);
    const OverlayBlockRows rows = read_overlay_video_block(block);
    EXPECT_EQ(rows[0].iso_address, 0x00129000u);
    EXPECT_EQ(rows[0].size, 33553892u);
    EXPECT_EQ(rows[0].frames, 1871u);
    EXPECT_EQ(rows[15].iso_address, 0x0D257000u);
    EXPECT_EQ(rows[15].size, 4497930u);
    EXPECT_EQ(rows[15].frames, 243u);

    // The table keeps half of each size: an odd one reads a byte short.
    VideoTable table = aVideoLocations;
    table[3].size = 20913969;
    EXPECT_EQ(read_overlay_video_block(build_overlay_video_block(table))[3].size, 20913968u);
}

std::uint32_t whole_sectors(std::uint32_t bytes) { return (bytes + 2047) / 2048 * 2048; }

// Sets TALV_STANDIN_FULL_VIDEOS=1 while it lives, then puts back what was there; the stand-in
// reads it as it plants the videos.
class FullSizeVideos {
public:
    FullSizeVideos() {
        if (const char* old = std::getenv(kName)) m_old = old;
        set("1");
    }
    ~FullSizeVideos() { set(m_old ? m_old->c_str() : nullptr); }
    FullSizeVideos(const FullSizeVideos&) = delete;
    FullSizeVideos& operator=(const FullSizeVideos&) = delete;

private:
    static constexpr char kName[] = "TALV_STANDIN_FULL_VIDEOS";
    static void set(const char* value) {
#if defined(_WIN32)
        _putenv_s(kName, value != nullptr ? value : "");  // "" removes it
#else
        if (value != nullptr) {
            setenv(kName, value, 1);
        } else {
            unsetenv(kName);
        }
#endif
    }
    std::optional<std::string> m_old;
};

std::unique_ptr<CheckDisc> make_disc(bool full_size) {
    if (!full_size) return std::make_unique<CheckDisc>();
    const FullSizeVideos full;
    return std::make_unique<CheckDisc>();
}

// A stand-in and what talv-mix leaves when it is run on a copy of the original: the track as
// it grew, the same cut back to the original's size, and what talv-mix printed.
struct RemixedDisc {
    explicit RemixedDisc(bool full_size) : disc(make_disc(full_size)) {
        replace_file(disc->paths.original, disc->paths.hackable);
        const RunResult mix = disc->mix();
        if (mix.exit_code != 0) throw std::runtime_error("talv-mix failed:\n" + mix.output);
        mix_output = mix.output;
        replace_file(disc->paths.hackable, grown);
        replace_file(grown, cut);
        fs::resize_file(cut, kTrack);
        replace_file(disc->paths.original, disc->paths.hackable);
    }

    std::unique_ptr<CheckDisc> disc;
    fs::path grown = disc->paths.root / "remixed.iso";
    fs::path cut = disc->paths.root / "remixed-cut.iso";
    std::string mix_output;
};

std::optional<RemixedVideos> remix_in_file(const fs::path& path) {
    const ReadTrack file(path);
    TrackReader track = file.reader();
    std::optional<RemixedVideos> remix = remixed_videos(track);
    if (track.failure() != kErrorSuccess) throw std::runtime_error("a read failed");
    return remix;
}

// What talv-mix printed of each video, in the table's order.
struct PrintedVideo {
    std::uint32_t frames;
    std::uint32_t padded;
    std::uint32_t iso;
};

std::vector<PrintedVideo> printed_videos(const std::string& output) {
    const std::regex line(
        R"(Output: +(\d+) frames, +(\d+) bytes \( *\d+ sectors\), at ISO addr 0x([0-9a-f]{8})\.)");
    std::vector<PrintedVideo> videos;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it) {
        videos.push_back({static_cast<std::uint32_t>(std::stoul((*it)[1])),
                          static_cast<std::uint32_t>(std::stoul((*it)[2])),
                          static_cast<std::uint32_t>(std::stoul((*it)[3], nullptr, 16))});
    }
    return videos;
}

struct RemixCase {
    const char* name;
    bool full_size;
};

void PrintTo(const RemixCase& c, std::ostream* os) { *os << c.name; }

class RemixedTrack : public ::testing::TestWithParam<RemixCase> {};

// The table read back from the overlays is the one talv-mix printed as it placed the videos;
// the original holds none.
TEST_P(RemixedTrack, OverlaysGiveBackTheTableTalvMixPrinted) {
    const RemixedDisc remixed(GetParam().full_size);
    EXPECT_FALSE(remix_in_file(remixed.disc->paths.original).has_value());
    const std::vector<PrintedVideo> printed = printed_videos(remixed.mix_output);
    ASSERT_EQ(printed.size(), 16u) << remixed.mix_output;

    for (const fs::path& track : {remixed.grown, remixed.cut}) {
        const std::optional<RemixedVideos> remix = remix_in_file(track);
        ASSERT_TRUE(remix.has_value()) << track;
        std::uint32_t old_area_end = 0;
        for (std::size_t i = 0; i < printed.size(); ++i) {
            const VideoRecord& row = remix->table[i];
            EXPECT_EQ(row.iso_address, printed[i].iso) << i;
            EXPECT_EQ(row.frames, printed[i].frames) << i;
            EXPECT_TRUE(printed[i].padded == whole_sectors(row.size) ||
                        printed[i].padded == whole_sectors(row.size + 1))
                << i << ": " << row.size << " of " << printed[i].padded;
            if (printed[i].iso < 0x0D6A1800) {
                old_area_end = std::max(old_area_end, printed[i].iso + printed[i].padded);
            }
        }
        EXPECT_EQ(remix->old_area_end, old_area_end);
        EXPECT_EQ(remix->table[16].iso_address, 0u);
    }
}

// Cut to the size the old refusal asked for, or as talv-mix grew it: named as a track talv-mix
// has run on, with the place the first overlay keeps its video table at as the first that
// differs.
TEST_P(RemixedTrack, IsNamedAsOneCutOrNot) {
    const RemixedDisc remixed(GetParam().full_size);
    EXPECT_EQ(compare_file(remixed.disc->paths.original).differ, 0);  // the untouched one passes
    const PlaceComparison places = compare_file(remixed.cut);
    EXPECT_EQ(places.could_show_remix, places.differ);
    EXPECT_EQ(places.remixed, places.differ);
    EXPECT_EQ(places.could_show_patch, 0);
    if (GetParam().full_size) {
        // Videos near the game's sizes packed anew run over some of the original's first frames.
        EXPECT_GT(places.differ, 8);
    } else {
        EXPECT_EQ(places.differ, 8);  // the eight tables alone
    }

    const RunResult cut = run_edition_on(*remixed.disc, remixed.cut);
    EXPECT_EQ(cut.exit_code, -1);
    EXPECT_EQ(cut.output, refusal_text(places.differ, 0x00012394, kRemixedCause, kRemixedWhy));

    const RunResult grown = run_edition_on(*remixed.disc, remixed.grown);
    EXPECT_EQ(grown.exit_code, -1);
    EXPECT_EQ(grown.output, longer_text("0x15c46000", "377487360", kRemixedCause, kRemixedWhy));
}

// clang-format off
const RemixCase aRemixCases[] = {
    {"SmallVideos", false},
    {"FullSizeVideos", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Original, RemixedTrack, ::testing::ValuesIn(aRemixCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Rewrites every overlay's video table with change().
void change_tables(const fs::path& track, const std::function<void(Bytes&)>& change) {
    for (std::uint32_t at : aOverlayTableIso) {
        Bytes table = read_file_range(track, at, kTableBytes);
        change(table);
        poke(track, at, table);
    }
}

std::uint32_t word_at(const Bytes& table, std::size_t at) {
    return static_cast<std::uint32_t>(table[at]) | static_cast<std::uint32_t>(table[at + 1]) << 8 |
           static_cast<std::uint32_t>(table[at + 2]) << 16 |
           static_cast<std::uint32_t>(table[at + 3]) << 24;
}

void set_word(Bytes& table, std::size_t at, std::uint32_t word) {
    for (std::size_t i = 0; i < 4; ++i) table[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

struct NotRemixCase {
    const char* name;
    // Changes the cut remixed track (its remix as read back given).
    std::function<void(const fs::path&, const RemixedVideos&)> change;
    bool remix_read;  // the overlays still give a remix
};

void PrintTo(const NotRemixCase& c, std::ostream* os) { *os << c.name; }

// The first place that talv-patch writes known bytes at, beyond the first overlay's table.
const CheckedPlace& a_patched_place() {
    const std::span<const CheckedPlace> places = checked_places();
    return *std::find_if(places.begin(), places.end(), [](const CheckedPlace& place) {
        return place.patched.has_value() && place.bytes.iso > aOverlayTableIso[0];
    });
}

const NotRemixCase aNotRemixCases[] = {
    {"OneOverlayKeepsTheOriginalTable",
     [](const fs::path& track, const RemixedVideos&) {
         const OverlayBlock original = build_overlay_video_block(aVideoLocations);
         poke(track, aOverlayTableIso[3], Bytes(original.begin(), original.end()));
     },
     false},
    {"AFrameCountChanged",
     [](const fs::path& track, const RemixedVideos&) {
         change_tables(track, [](Bytes& table) {
             set_word(table, 12 * 3 + 8, word_at(table, 12 * 3 + 8) + 1);
         });
     },
     false},
    {"AVideoASectorLate",
     [](const fs::path& track, const RemixedVideos&) {
         change_tables(track, [](Bytes& table) { set_word(table, 12 * 2, word_at(table, 12 * 2) + 1); });
     },
     false},
    // The last video's place still follows the one before it; only its size gives it away:
    // room for its first frame alone, or for more than its frames can describe.
    {"ASizeTooSmallForItsFrames",
     [](const fs::path& track, const RemixedVideos& remix) {
         const std::uint32_t last = remix.table[15].iso_address;
         const Bytes header = read_file_range(track, last, 4);
         const std::uint32_t first_frame =
             4 + (header[0] | header[1] << 8) + (header[2] | header[3] << 8);  // P, S
         change_tables(track, [first_frame](Bytes& table) {
             set_word(table, 12 * 15 + 4, (first_frame + 1) / 2);
         });
     },
     false},
    {"ASizeTooLargeForItsFrames",
     [](const fs::path& track, const RemixedVideos& remix) {
         // 243 frames of at most 4 + 0xFFFF + 0xFFFF bytes, and a sector more.
         ASSERT_EQ(remix.table[15].frames, 243u);
         change_tables(track, [](Bytes& table) {
             set_word(table, 12 * 15 + 4, (243 * 131074 + 2048) / 2);
         });
     },
     false},
    // Its frames could be that large, but the new video area has no room for them.
    {"AVideoTooLargeForItsArea",
     [](const fs::path& track, const RemixedVideos&) {
         change_tables(track, [](Bytes& table) {
             set_word(table, 12 * 11 + 4, (0x16800000 - 0x15C46000 + 2048) / 2);
         });
     },
     false},
    {"AVideoNotWhereTheTableSays",
     [](const fs::path& track, const RemixedVideos& remix) {
         poke(track, remix.table[1].iso_address + 4, {0x00, 0x00});
     },
     false},
    {"AnotherPlaceDiffersToo",
     [](const fs::path& track, const RemixedVideos&) {
         flip_byte(track, a_patched_place().bytes.iso);
     },
     true},
    // The remix packed nothing there: the original's last video start must still hold.
    {"AVideoStartPastThePackedVideosDiffers",
     [](const fs::path& track, const RemixedVideos& remix) {
         const std::uint32_t last = aVideoLocations[15].iso_address;
         if (last < remix.old_area_end) throw std::logic_error("the remix packed over it");
         poke(track, last + 4, {0x00, 0x00});
     },
     true},
};

class NotARemix : public ::testing::TestWithParam<NotRemixCase> {};

// A stream of whole sectors and one byte reads from its table as a byte short, and the next
// video starts a sector past where that size alone would put it: still the remix.
TEST(RemixedTables, AVideoOfWholeSectorsAndOneByteIsStillOne) {
    const RemixedDisc remixed(false);
    const std::optional<RemixedVideos> remix = remix_in_file(remixed.cut);
    ASSERT_TRUE(remix.has_value());
    const std::uint32_t first_place = remix->table[1].iso_address - remix->table[0].iso_address;
    ASSERT_GT(first_place, remix->table[0].size);
    ASSERT_EQ(first_place % 2048, 0u);
    change_tables(remixed.cut, [first_place](Bytes& table) {
        set_word(table, 4, (first_place - 2048) / 2);  // the stream was first_place - 2047 bytes
    });
    const std::optional<RemixedVideos> again = remix_in_file(remixed.cut);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->table[0].size, first_place - 2048);
    EXPECT_EQ(again->table[1].iso_address, remix->table[1].iso_address);
    EXPECT_EQ(again->old_area_end, remix->old_area_end);

    // Two sectors later is no such stream.
    change_tables(remixed.cut, [first_place](Bytes& table) {
        set_word(table, 4, (first_place - 4096) / 2);
    });
    EXPECT_FALSE(remix_in_file(remixed.cut).has_value());
}

// A track that differs where talv-mix writes, but not as talv-mix leaves it, or elsewhere too,
// is not named as one.
TEST_P(NotARemix, IsAnotherReleaseOrADamagedDump) {
    const NotRemixCase& c = GetParam();
    const RemixedDisc remixed(false);
    const std::optional<RemixedVideos> remix = remix_in_file(remixed.cut);
    ASSERT_TRUE(remix.has_value());
    c.change(remixed.cut, *remix);

    EXPECT_EQ(remix_in_file(remixed.cut).has_value(), c.remix_read);
    const PlaceComparison places = compare_file(remixed.cut);
    EXPECT_GT(places.differ, 0);
    EXPECT_NE(places.remixed, places.differ);
    const RunResult run = run_edition_on(*remixed.disc, remixed.cut);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.output, refusal_text(places.differ, places.first_differing,
                                       kAnotherReleaseCause, kAnotherReleaseWhy));
}

INSTANTIATE_TEST_SUITE_P(Original, NotARemix, ::testing::ValuesIn(aNotRemixCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talv::test
