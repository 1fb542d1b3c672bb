// A dump that is no dump of the original disc, run through talv-edition -disc: every one is
// refused in step 0 with the file and the line or sector, an exit code other than 0, and nothing
// written (english-cd/ as it was, no original, no draft).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dump_fixture.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

class BadDump : public DumpTest {
protected:
    void SetUp() override {
        fs::remove_all(dump_folder());
        fs::create_directories(dump_folder());
        move_original_away();
    }

    // Runs -disc on the sheet named, and holds it to a refusal in step 0 that wrote nothing.
    RunResult refused(const std::string& cue_name, std::vector<std::string> more = {}) {
        const Snapshot before = snapshot(english_cd());
        more.insert(more.begin(), {"-disc", "../dump/" + cue_name});
        const RunResult run = suite->run_edition(more);
        EXPECT_NE(run.exit_code, 0) << run.output;
        EXPECT_NE(run.output.find("English edition NOT built: step 0 (the disc dump) stopped: "),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(snapshot(english_cd()), before) << run.output;
        return run;
    }
};

constexpr char kAudio[] = "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
constexpr char kData[] =
    "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
    "    INDEX 01 00:03:00\n";

struct SheetCase {
    const char* what;
    std::string sheet;
    std::vector<std::string> said;  // each in the output
    std::size_t data_sectors = 300;  // of "Game (Track 2).bin"
    std::size_t data_extra_bytes = 0;
};

// Each sheet beside "Game (Track 1).bin" (10 sectors) and "Game (Track 2).bin".
const SheetCase kSheets[] = {
    {"a missing track file",
     std::string(kAudio) + kData +
         "FILE \"Game (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
     {"Game.cue", "line 8", "Game (Track 3).bin"}},
    {"a file that is no whole number of sectors", std::string(kAudio) + kData,
     {"Game.cue", "Game (Track 2).bin", "705607"}, 300, 7},
    {"a track past its file's end",
     std::string(kAudio) +
         "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:05:00\n",
     {"Game.cue", "line 7", "past the end of \"Game (Track 2).bin\"", "300 sectors"}},
    {"times that do not increase",
     std::string(kAudio) + kData + "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n",
     {"Game.cue", "line 9"}},
    {"no data track", std::string(kAudio), {"Game.cue", "data track"}},
    {"two data tracks",
     std::string(kAudio) + kData + "  TRACK 03 MODE1/2352\n    INDEX 01 00:03:10\n",
     {"Game.cue", "line 8", "data track"}},
    {"a WAVE file",
     std::string(kAudio) + kData + "FILE \"Game (Track 3).wav\" WAVE\n  TRACK 03 AUDIO\n"
                                   "    INDEX 01 00:00:00\n",
     {"Game.cue", "line 8", "convert them to BIN"}},
    {"an MP3 file",
     std::string(kAudio) + kData + "FILE \"Game (Track 3).mp3\" MP3\n  TRACK 03 AUDIO\n"
                                   "    INDEX 01 00:00:00\n",
     {"Game.cue", "line 8", "convert them to BIN"}},
    {"a line that is no cue command", std::string(kAudio) + "HELLO THERE\n" + kData,
     {"Game.cue", "line 4"}},
    {"a binary file", std::string(kAudio) + std::string("\x7F" "ELF\0\0\1", 7) + kData,
     {"Game.cue", "binary"}},
    {"a sheet over 1 MB", std::string(kAudio) + kData + std::string(1 << 20, '\n'),
     {"Game.cue", "1 MB"}},
};

TEST_F(BadDump, EachSheetIsRefusedWithItsFileAndLineAndNothingIsWritten) {
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.what);
        write_file(dump_folder() / "Game (Track 1).bin", std::vector<std::uint8_t>(10 * 2352, 1));
        write_file(dump_folder() / "Game (Track 2).bin",
                   std::vector<std::uint8_t>(c.data_sectors * 2352 + c.data_extra_bytes, 0));
        write_file(dump_folder() / "Game.cue", c.sheet);
        const RunResult run = refused("Game.cue");
        for (const std::string& words : c.said) {
            EXPECT_NE(run.output.find(words), std::string::npos) << words << "\n" << run.output;
        }
    }
}

TEST_F(BadDump, AMissingSheetIsNamedByThePathLookedFor) {
    const RunResult run = refused("Nowhere.cue");
    EXPECT_NE(run.output.find("../dump/Nowhere.cue"), std::string::npos) << run.output;
}

#if !defined(_WIN32)
// On a system whose names keep their letter case, a file there in another case is named.
TEST_F(BadDump, AFileThereInAnotherLetterCaseIsNamed) {
    write_file(dump_folder() / "Game (Track 1).bin", std::vector<std::uint8_t>(10 * 2352, 1));
    write_file(dump_folder() / "game (track 2).BIN", std::vector<std::uint8_t>(300 * 2352, 0));
    write_file(dump_folder() / "Game.cue", std::string(kAudio) + kData);
    const RunResult run = refused("Game.cue");
    EXPECT_NE(run.output.find("Game (Track 2).bin"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game (track 2).BIN"), std::string::npos) << run.output;
}
#endif

// The stand-in's dump with its data track's TRACK line saying MODE2: every sector's mode byte
// is 01, and the line to mend is named.
TEST_F(BadDump, ASheetThatGivesTheWrongModeIsNamedWithItsLine) {
    const fs::path cue = standin::write_disc_dump(kept_original(), dump_folder(),
                                                  {standin::DumpLayout::Tracks, SectorMode::Mode1});
    std::string sheet = text_of(cue);
    const std::size_t mode = sheet.find("MODE1/2352");
    ASSERT_NE(mode, std::string::npos);
    sheet.replace(mode, 5, "MODE2");
    const std::size_t line = 1 + static_cast<std::size_t>(
                                     std::count(sheet.begin(), sheet.begin() + mode, '\n'));
    write_file(cue, sheet);
    const RunResult run = refused(cue.filename().string(), {"-check"});
    EXPECT_NE(run.output.find("the mode byte is 01, not 02"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("says MODE2/2352 for it (line " + std::to_string(line) +
                              "), where its sectors say MODE1/2352"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("stopped: the cue sheet gives the data track the wrong mode."),
              std::string::npos)
        << run.output;
}

// A dump of an English disc: its data track is an edition the kit built, longer than the
// original, and named as such.
TEST_F(BadDump, ADumpOfAnEnglishDiscIsNamedAsOne) {
    fs::copy_file(kept_original(), paths().original);
    const ByHand& edition = suite->by_hand({}, {});
    fs::remove(paths().original);
    ASSERT_EQ(file_hash(paths().hackable), edition.hash);
    const fs::path cue = standin::write_disc_dump(paths().hackable, dump_folder(),
                                                  {standin::DumpLayout::Single, SectorMode::Mode2});
    const RunResult run = refused(cue.filename().string());
    EXPECT_NE(run.output.find("The dump's data track holds data past the original's "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("stopped: the dump is of an English disc, not of the original."),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace talv::test
