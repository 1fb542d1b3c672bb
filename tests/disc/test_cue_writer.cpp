// Cue sheets given back for a disc made from a dump: new FILE names, the tracks after the data
// track in its file moved, every other byte as it was; and, where cdrdao is installed, its
// reading of a written sheet against the kit's.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "disc/cue_sheet.h"
#include "disc/cue_writer.h"
#include "disc/dump_tracks.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

CueSheet parsed(const std::string& text) {
    CueParse parse = parse_cue_sheet(text);
    EXPECT_TRUE(parse.sheet) << parse.error.message();
    return parse.sheet ? std::move(*parse.sheet) : CueSheet{};
}

std::string written(const CueSheet& sheet, const CueRewrite& rewrite) {
    const CueWriting writing = write_cue_sheet(sheet, rewrite);
    EXPECT_TRUE(writing.text) << writing.error.message();
    return writing.text.value_or("");
}

const char kTrackPerFile[] =
    "\xEF\xBB\xBFREM COMMENT \"hand-made\"\r\nTITLE \"Stand In\"\r\n"
    "FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    FLAGS DCP\r\n"
    "    INDEX 01 00:00:00\r\n"
    "FILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
    "FILE \"Stand In (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";

const std::vector<std::string> kTrackPerFileNames = {
    "Stand In (Track 1).bin", "Stand In (Track 2).bin", "Stand In (Track 3).bin"};

// Byte for byte but the byte-order mark, which a written sheet never has.
TEST(CueWriter, TheSameNamesGiveACrLfSheetBackByteForByte) {
    EXPECT_EQ(written(parsed(kTrackPerFile), {kTrackPerFileNames, 0}),
              std::string(kTrackPerFile).substr(kByteOrderMark.size()));
}

TEST(CueWriter, NewNamesAreQuotedAndLineEndsBecomeCrLf) {
    const CueSheet sheet = parsed(
        "rem made by hand\nfile disc.bin binary\n\n\ttrack 01 mode1/2352\n\t\tindex 01 00:00:00");
    EXPECT_EQ(written(sheet, {{"Stand In (English).bin"}, 0}),
              "rem made by hand\r\nfile \"Stand In (English).bin\" binary\r\n\r\n"
              "\ttrack 01 mode1/2352\r\n\t\tindex 01 00:00:00\r\n");
}

// One BIN: audio, the data track, two audio tracks after it.
const char kOneBin[] =
    "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:10\n    INDEX 01 00:03:10\n"
    "  TRACK 03 AUDIO\n    INDEX 00 00:05:30\n    INDEX 01 00:07:30\n"
    "  TRACK 04 AUDIO\n    INDEX 01 01:00:00\n";

struct ShiftCase {
    std::int64_t shift;
    std::string text;
};

// 00:05:30 is 405 frames, 00:07:30 555, 01:00:00 4500. Moved by 300: 705 (00:09:30), 855
// (00:11:30), 4800 (01:04:00); by -100: 305 (00:04:05), 455 (00:06:05), 4400 (00:58:50).
const ShiftCase kShifts[] = {
    {300,
     "FILE \"english.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:10\r\n    INDEX 01 00:03:10\r\n"
     "  TRACK 03 AUDIO\r\n    INDEX 00 00:09:30\r\n    INDEX 01 00:11:30\r\n"
     "  TRACK 04 AUDIO\r\n    INDEX 01 01:04:00\r\n"},
    {-100,
     "FILE \"english.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:10\r\n    INDEX 01 00:03:10\r\n"
     "  TRACK 03 AUDIO\r\n    INDEX 00 00:04:05\r\n    INDEX 01 00:06:05\r\n"
     "  TRACK 04 AUDIO\r\n    INDEX 01 00:58:50\r\n"},
};

TEST(CueWriter, OnOneBinTheTracksAfterTheDataTrackMove) {
    const CueSheet sheet = parsed(kOneBin);
    for (const ShiftCase& c : kShifts) {
        SCOPED_TRACE(c.shift);
        EXPECT_EQ(written(sheet, {{"english.bin"}, c.shift}), c.text);
    }
}

// Only a track in the data track's file moves: one in a file of its own starts at its file's
// start whatever the data track became.
TEST(CueWriter, OnlyTheTracksInTheDataTracksFileMove) {
    const std::string grown = std::string(kTrackPerFile).substr(kByteOrderMark.size());
    EXPECT_EQ(written(parsed(kTrackPerFile), {kTrackPerFileNames, 10}), grown);
    // Track 3 shares the data track's file, track 4 has its own: 398 frames (00:05:23) and 548
    // (00:07:23) moved by 3 are 401 (00:05:26) and 551 (00:07:26).
    const char mixed[] =
        "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "FILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n    INDEX 00 00:05:23\n    INDEX 01 00:07:23\n"
        "FILE \"c.bin\" BINARY\n  TRACK 04 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n";
    EXPECT_EQ(written(parsed(mixed), {{"a.bin", "b.bin", "c.bin"}, 3}),
              "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
              "FILE \"b.bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:00\r\n"
              "    INDEX 01 00:03:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 00:05:26\r\n"
              "    INDEX 01 00:07:26\r\n"
              "FILE \"c.bin\" BINARY\r\n  TRACK 04 AUDIO\r\n    INDEX 00 00:00:00\r\n"
              "    INDEX 01 00:02:00\r\n");
}

void expect_same_tracks(const CueSheet& a, const CueSheet& b, std::int64_t shift_after_data) {
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    EXPECT_EQ(a.data_track, b.data_track);
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(a.tracks[t].number, b.tracks[t].number);
        EXPECT_EQ(a.tracks[t].mode, b.tracks[t].mode);
        EXPECT_EQ(a.tracks[t].file, b.tracks[t].file);
        EXPECT_EQ(a.tracks[t].pregap, b.tracks[t].pregap);
        EXPECT_EQ(a.tracks[t].postgap, b.tracks[t].postgap);
        ASSERT_EQ(a.tracks[t].indexes.size(), b.tracks[t].indexes.size());
        const std::int64_t shift = t > a.data_track ? shift_after_data : 0;
        for (std::size_t i = 0; i < a.tracks[t].indexes.size(); ++i) {
            EXPECT_EQ(a.tracks[t].indexes[i].number, b.tracks[t].indexes[i].number);
            EXPECT_EQ(a.tracks[t].indexes[i].frames + shift, b.tracks[t].indexes[i].frames);
        }
    }
}

TEST(CueWriter, AWrittenSheetReadsBackAsTheSameTracks) {
    const CueSheet per_track = parsed(kTrackPerFile);
    const std::vector<std::string> names = {"one.bin", "two (English).bin", "three.bin"};
    const CueSheet again = parsed(written(per_track, {names, 0}));
    expect_same_tracks(per_track, again, 0);
    ASSERT_EQ(again.files.size(), 3u);
    for (std::size_t f = 0; f < 3; ++f) EXPECT_EQ(again.files[f].name, names[f]);

    const CueSheet one_bin = parsed(kOneBin);
    expect_same_tracks(one_bin, parsed(written(one_bin, {{"e.bin"}, 77})), 77);
    // As far back as the data track's INDEX 01 allows: track 3 a sector after it.
    expect_same_tracks(one_bin, parsed(written(one_bin, {{"e.bin"}, -169})), -169);
}

// The use of a shift: a data track grown by 300 sectors moves the later tracks on the disc by
// as many, and leaves every track's length as it was.
TEST(CueWriter, AMovedSheetOverAGrownBinStartsTheLaterTracksThatMuchLater) {
    const CueSheet sheet = parsed(kOneBin);
    const CueSheet moved = parsed(written(sheet, {{"e.bin"}, 300}));
    std::vector<DumpFile> before{{"disc.bin", "disc.bin", 5000 * 2352, 2352, 5000}};
    std::vector<DumpFile> after{{"e.bin", "e.bin", 5300 * 2352, 2352, 5300}};
    const DumpReading old_dump = lay_out_tracks(sheet, before);
    const DumpReading new_dump = lay_out_tracks(moved, after);
    ASSERT_TRUE(old_dump.dump && new_dump.dump);
    for (std::size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const DumpTrack& was = old_dump.dump->tracks[t];
        const DumpTrack& now = new_dump.dump->tracks[t];
        EXPECT_EQ(now.start, was.start + (t > 1 ? 300 : 0));
        EXPECT_EQ(now.sector_count, was.sector_count + (t == 1 ? 300 : 0));
        EXPECT_EQ(now.pregap(), was.pregap());
    }
}

struct BadRewrite {
    const char* sheet;
    CueRewrite rewrite;
    std::string message;
};

const BadRewrite kBadRewrites[] = {
    {kOneBin, {{"a.bin", "b.bin"}, 0}, "2 names given for 1 FILE lines"},
    {kOneBin, {{"say \"hi\".bin"}, 0},
     "line 1: the name \"say \"hi\".bin\" cannot be written in a cue sheet"},
    {kOneBin, {{"two\r\nlines.bin"}, 0},
     "line 1: the name \"two\r\nlines.bin\" cannot be written in a cue sheet"},
    {kOneBin, {{""}, 0}, "line 1: the name \"\" cannot be written in a cue sheet"},
    // Track 3's INDEX 00, on line 8, is at 405 frames, and the data track's INDEX 01 at 235: 170
    // back would put them together.
    {kOneBin, {{"e.bin"}, -170},
     "line 8: moved by -170 sectors, track 03 would not start after the data track's INDEX 01"},
    {kOneBin, {{"e.bin"}, -406},
     "line 8: moved by -406 sectors, track 03 would not start after the data track's INDEX 01"},
    // Track 4's INDEX 01 at 4500 frames, on line 11: 4500 + 445500 is 100 minutes.
    {kOneBin, {{"e.bin"}, 445500},
     "line 11: moved by 445500 sectors, this INDEX of track 04 would fall outside the times a cue "
     "sheet can write"},
};

TEST(CueWriter, ARewriteThatCannotBeWrittenIsRefused) {
    for (const BadRewrite& bad : kBadRewrites) {
        SCOPED_TRACE(bad.message);
        const CueWriting writing = write_cue_sheet(parsed(bad.sheet), bad.rewrite);
        EXPECT_FALSE(writing.text);
        EXPECT_EQ(writing.error.message(), bad.message);
    }
}

#if !defined(_WIN32)
// What cdrdao, which reads names from its working folder, makes of the sheet at folder/name:
// for each track, its start on the disc and its pregap (0 where it prints none).
struct TocTrack {
    std::uint64_t start = 0;
    std::uint64_t pregap = 0;
};

// The frame count cdrdao prints in brackets after a time ("START  00:07:00(   525)").
std::uint64_t bracketed(const std::string& line) {
    return std::stoull(line.substr(line.find('(') + 1));
}

// None when cdrdao is not installed.
std::optional<std::vector<TocTrack>> cdrdao_toc(const fs::path& folder, const std::string& name) {
    const std::string script = "command -v cdrdao >/dev/null || exit 99; cd '" + folder.string() +
                               "' && cdrdao show-toc '" + name + "' >toc.txt 2>&1";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    int exit_code = -1;
    if (platform().run_child_process(argv, exit_code) != kErrorSuccess || exit_code == 99) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes = test::read_file(folder / "toc.txt");
    const std::string toc(bytes.begin(), bytes.end());
    EXPECT_EQ(exit_code, 0) << toc;
    std::vector<TocTrack> tracks;
    std::size_t at = 0;
    while (at < toc.size()) {
        const std::size_t end = std::min(toc.find('\n', at), toc.size());
        const std::string line = toc.substr(at, end - at);
        at = end + 1;
        if (line.rfind("TRACK ", 0) == 0) tracks.emplace_back();
        if (tracks.empty()) continue;
        if (line.find("PREGAP ") != std::string::npos) tracks.back().pregap = bracketed(line);
        if (line.find("START ") != std::string::npos) tracks.back().start = bracketed(line);
    }
    return tracks;
}

struct TocCase {
    const char* name;
    std::string sheet;
    std::vector<std::uint64_t> sectors;  // of each file, in order
    std::vector<std::uint64_t> sector_bytes;
};

const TocCase kTocCases[] = {
    // cdrdao takes a byte-order mark for a command.
    {"a track per file", std::string(kTrackPerFile).substr(kByteOrderMark.size()), {10, 395, 160},
     {2352, 2352, 2352}},
    {"one BIN", kOneBin, {5000}, {2352}},
    {"an ISO beside audio",
     "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
     "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n",
     {400, 350},
     {2048, 2352}},
};

TEST(CueWriterPosix, CdrdaoReadsAWrittenSheetAsTheKitDoes) {
    for (const TocCase& c : kTocCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const CueSheet sheet = parsed(c.sheet);
        std::vector<std::string> names;
        for (std::size_t f = 0; f < sheet.files.size(); ++f) {
            names.push_back("English " + std::to_string(f + 1) + ".bin");
            test::write_file(dir.path() / names.back(),
                             std::vector<std::uint8_t>(c.sectors[f] * c.sector_bytes[f]));
        }
        test::write_file(dir.path() / "English.cue", written(sheet, {names, 0}));
        const auto toc = cdrdao_toc(dir.path(), "English.cue");
        if (!toc) GTEST_SKIP() << "cdrdao is not installed";
        const CueParse again = parse_cue_sheet(written(sheet, {names, 0}));
        ASSERT_TRUE(again.sheet);
        const DumpReading read = read_dump_tracks(*again.sheet, (dir.path() / "English.cue").string());
        ASSERT_TRUE(read.dump) << read.error.message();
        ASSERT_EQ(toc->size(), read.dump->tracks.size());
        for (std::size_t t = 0; t < toc->size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ((*toc)[t].start, read.dump->tracks[t].start);
            EXPECT_EQ((*toc)[t].pregap, read.dump->tracks[t].pregap());
        }
    }
}
#endif

}  // namespace
}  // namespace talv
