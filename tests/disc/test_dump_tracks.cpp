// A dump's tracks from its cue sheet and real (small, all-zero) files in a scratch folder: the
// three layouts dumps come in, with every sector count, start and byte range worked out by hand,
// and the ways a dump's files can be wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/cue_file.h"
#include "disc/dump_tracks.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

constexpr std::uint64_t kRaw = 2352;
constexpr std::uint64_t kCooked = 2048;

void write_sectors(const fs::path& path, std::uint64_t sectors, std::uint64_t bytes = kRaw) {
    write_file(path, std::vector<std::uint8_t>(static_cast<std::size_t>(sectors * bytes)));
}

struct Expected {
    std::uint32_t number;
    TrackMode mode;
    std::size_t file;
    std::uint64_t first_sector;
    std::uint64_t sector_count;
    std::uint64_t pregap_in_file;
    std::uint64_t pregap_gap;
    std::uint64_t postgap;
    std::uint64_t start;
    std::uint64_t range_offset;
    std::uint64_t range_length;
};

void expect_tracks(const DumpTracks& dump, const std::vector<Expected>& expected) {
    ASSERT_EQ(dump.tracks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("track " + std::to_string(expected[i].number));
        const DumpTrack& track = dump.tracks[i];
        const Expected& want = expected[i];
        EXPECT_EQ(track.number, want.number);
        EXPECT_EQ(track.mode, want.mode);
        EXPECT_EQ(track.file, want.file);
        EXPECT_EQ(track.first_sector, want.first_sector);
        EXPECT_EQ(track.sector_count, want.sector_count);
        EXPECT_EQ(track.pregap_in_file, want.pregap_in_file);
        EXPECT_EQ(track.pregap_gap, want.pregap_gap);
        EXPECT_EQ(track.pregap(), want.pregap_in_file + want.pregap_gap);
        EXPECT_EQ(track.postgap, want.postgap);
        EXPECT_EQ(track.start, want.start);
        EXPECT_EQ(track.track_file.offset, want.range_offset);
        EXPECT_EQ(track.track_file.length, want.range_length);
    }
}

// Reads the sheet written at folder/name and the dump beside it.
DumpReading read_dump(const fs::path& folder, const std::string& name, const std::string& sheet) {
    write_file(folder / name, sheet);
    const std::string path = (folder / name).string();
    const CueParse parsed = read_cue_sheet(path);
    if (!parsed.sheet) return {std::nullopt, parsed.error};
    return read_dump_tracks(*parsed.sheet, path);
}

// The disc of every case: audio of 10 sectors, the data track, audio of 10 sectors.
//
// A track per file, as the preservation databases give it: the data track's file starts at its
// INDEX 00 with 225 sectors of pregap, then 20 sectors, then its 150-sector postgap (395); the
// last audio file starts with its 150-sector pregap (160).
const char kTrackPerFile[] =
    "FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
    "FILE \"Stand In (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";

TEST(DumpTracks, ATrackPerFileStartsEachFileAtItsTracksIndex00) {
    TempDir dir;
    write_sectors(dir.path() / "Stand In (Track 1).bin", 10);
    write_sectors(dir.path() / "Stand In (Track 2).bin", 395);
    write_sectors(dir.path() / "Stand In (Track 3).bin", 160);
    const DumpReading read = read_dump(dir.path(), "Stand In.cue", kTrackPerFile);
    ASSERT_TRUE(read.dump) << read.error.message();
    EXPECT_EQ(read.dump->layout, DumpLayout::BinPerTrack);
    EXPECT_EQ(read.dump->data_track, 1u);
    ASSERT_EQ(read.dump->files.size(), 3u);
    EXPECT_EQ(read.dump->files[1].path, (dir.path() / "Stand In (Track 2).bin").string());
    EXPECT_EQ(read.dump->files[1].size, 395 * kRaw);
    EXPECT_EQ(read.dump->files[1].sectors, 395u);
    // Track 2 starts on the disc after track 1's 10 sectors and its own 225 of pregap: 235; its
    // 170 sectors are its 20 and its postgap. Track 3: 10 + 395 + 150 = 555.
    expect_tracks(*read.dump, {
        {1, TrackMode::Audio, 0, 0, 10, 0, 0, 0, 0, 0, 10 * kRaw},
        {2, TrackMode::Mode1_2352, 1, 225, 170, 225, 0, 0, 235, 0, 395 * kRaw},
        {3, TrackMode::Audio, 2, 150, 10, 150, 0, 0, 555, 0, 160 * kRaw},
    });
}

TEST(DumpTracks, OneBinForTheDiscGivesEachTrackTheFileATrackPerFileDumpWould) {
    TempDir dir;
    write_sectors(dir.path() / "disc.bin", 10 + 395 + 160);
    // Track 2's INDEX 00 at sector 10, its INDEX 01 225 later (235 = 00:03:10); track 3's
    // INDEX 00 at 10 + 395 = 405 (00:05:30), its INDEX 01 at 555 (00:07:30).
    const DumpReading read =
        read_dump(dir.path(), "disc.cue",
                  "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:10\n    INDEX 01 00:03:10\n"
                  "  TRACK 03 AUDIO\n    INDEX 00 00:05:30\n    INDEX 01 00:07:30\n");
    ASSERT_TRUE(read.dump) << read.error.message();
    EXPECT_EQ(read.dump->layout, DumpLayout::OneBin);
    // The same starts as a track per file, and byte ranges as long as those files.
    expect_tracks(*read.dump, {
        {1, TrackMode::Audio, 0, 0, 10, 0, 0, 0, 0, 0, 10 * kRaw},
        {2, TrackMode::Mode1_2352, 0, 235, 170, 225, 0, 0, 235, 10 * kRaw, 395 * kRaw},
        {3, TrackMode::Audio, 0, 555, 10, 150, 0, 0, 555, 405 * kRaw, 160 * kRaw},
    });
}

TEST(DumpTracks, AnIsoBesideAudioCountsTheGapsNoFileHolds) {
    TempDir dir;
    write_sectors(dir.path() / "data.iso", 20, kCooked);
    write_sectors(dir.path() / "a2.bin", 10);
    write_sectors(dir.path() / "a3.bin", 10);
    const DumpReading read = read_dump(
        dir.path(), "iso.cue",
        "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
        "    POSTGAP 00:02:00\n"
        "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
        "FILE \"a3.bin\" BINARY\n  TRACK 03 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n");
    ASSERT_TRUE(read.dump) << read.error.message();
    EXPECT_EQ(read.dump->layout, DumpLayout::IsoBesideAudio);
    EXPECT_EQ(read.dump->files[0].sector_bytes, kCooked);
    EXPECT_EQ(read.dump->files[1].sector_bytes, kRaw);
    // Track 2: 20 ISO sectors, 150 of postgap, 150 of pregap: 320. Track 3: 320 + 10 + 150.
    expect_tracks(*read.dump, {
        {1, TrackMode::Mode1_2048, 0, 0, 20, 0, 0, 150, 0, 0, 20 * kCooked},
        {2, TrackMode::Audio, 1, 0, 10, 0, 150, 0, 320, 0, 10 * kRaw},
        {3, TrackMode::Audio, 2, 0, 10, 0, 150, 0, 480, 0, 10 * kRaw},
    });
}

TEST(DumpTracks, FilesAreFoundBesideTheSheetNotInTheWorkingFolder) {
    TempDir dir;
    fs::create_directory(dir.path() / "dump");
    fs::create_directory(dir.path() / "elsewhere");
    write_sectors(dir.path() / "dump" / "d.bin", 30);
    write_sectors(dir.path() / "elsewhere" / "d.bin", 40);
    const test::ScopedCurrentDir here(dir.path() / "elsewhere");
    const DumpReading read = read_dump(dir.path() / "dump", "d.cue",
                                       "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(read.dump) << read.error.message();
    EXPECT_EQ(read.dump->files[0].sectors, 30u);
    EXPECT_EQ(dump_file_path("d.cue", "d.bin"), "d.bin");
    EXPECT_EQ(dump_file_path("a/b/d.cue", "d.bin"), "a/b/d.bin");
    EXPECT_EQ(dump_file_path("a/d.cue", "/abs/d.bin"), "/abs/d.bin");
}

struct BadDump {
    const char* name;
    std::uint64_t sectors;  // of d.bin (or bytes, when odd_bytes)
    std::uint64_t odd_bytes;
    std::string sheet;
    std::string message;  // after the scratch folder's path is put for @
};

const BadDump kBadDumps[] = {
    {"a missing file", 10, 0,
     "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
     "FILE \"Track 2.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
     "line 4: \"Track 2.bin\" is missing or cannot be opened: looked for @Track 2.bin"},
    {"a BIN cut short", 0, 10 * kRaw + 1000, "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
     "line 1: \"d.bin\" is 24520 bytes: not a whole number of 2352-byte sectors"},
    // 10 whole 2352-byte sectors are 11.48 of 2048 bytes.
    {"an ISO of raw sectors", 10, 0, "FILE d.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
     "line 1: \"d.bin\" is 23520 bytes: not a whole number of 2048-byte sectors"},
    {"a track past the end of its file", 10, 0,
     "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
     "INDEX 00 00:00:08\nINDEX 01 00:00:10\n",
     "line 6: INDEX 01 of track 02 at 00:00:10 (sector 10) is past the end of \"d.bin\", which "
     "holds 10 sectors"},
    {"an empty file", 0, 0, "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
     "line 3: INDEX 01 of track 01 at 00:00:00 (sector 0) is past the end of \"d.bin\", which "
     "holds 0 sectors"},
};

TEST(DumpTracks, AWrongDumpIsRefusedWithItsFileAndLine) {
    for (const BadDump& bad : kBadDumps) {
        SCOPED_TRACE(bad.name);
        TempDir dir;
        if (bad.odd_bytes != 0) {
            write_file(dir.path() / "d.bin", std::vector<std::uint8_t>(bad.odd_bytes));
        } else {
            write_sectors(dir.path() / "d.bin", bad.sectors);
        }
        const DumpReading read = read_dump(dir.path(), "d.cue", bad.sheet);
        EXPECT_FALSE(read.dump);
        std::string message = bad.message;
        if (const std::size_t at = message.find('@'); at != std::string::npos) {
            message.replace(at, 1, (dir.path() / "").string());
        }
        EXPECT_EQ(read.error.message(), message);
    }
}

TEST(DumpTracks, FilesOfTheWrongCountAreRefused) {
    const CueParse parsed = parse_cue_sheet("FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(parsed.sheet);
    const DumpReading read = lay_out_tracks(*parsed.sheet, {});
    EXPECT_FALSE(read.dump);
    EXPECT_EQ(read.error.message(), "0 files given for 1 FILE lines");
}

#if !defined(_WIN32)
// Linux names keep their letter case, so a sheet made on Windows can name a file that is there
// in other letters.
TEST(DumpTracksPosix, AMissingFileNamesTheOneThatDiffersOnlyInLetterCase) {
    TempDir dir;
    write_sectors(dir.path() / "Stand In (Track 1).BIN", 10);
    write_sectors(dir.path() / "Other.bin", 10);
    const DumpReading read =
        read_dump(dir.path(), "d.cue",
                  "FILE \"stand in (track 1).bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    EXPECT_FALSE(read.dump);
    EXPECT_EQ(read.error.message(),
              "line 1: \"stand in (track 1).bin\" is missing or cannot be opened: looked for " +
                  (dir.path() / "stand in (track 1).bin").string() +
                  "; the folder holds \"Stand In (Track 1).BIN\", which differs only in letter case");
}
#endif

}  // namespace
}  // namespace talv
