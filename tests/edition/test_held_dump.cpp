// A dump held for a -disc run: its sheet read and its files held read-only; a sheet that cannot
// be read is said with its file and line; a dump inside the English disc's folders is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "edition/dump/held_dump.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

// Each test writes a small two-track dump into a temporary folder, points a HeldDump at its sheet
// and calls hold(), which either fills in the tracks and keeps the files open or stops with a
// reason. The fixture makes the work folder the current one first, since the English disc's
// folders are found relative to it. This sheet is the good one: it has seven lines, and its second
// track starts after a three second pregap inside its own file.
constexpr char kSheet[] =
    "FILE \"Game (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"Game (Track 2).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:00\r\n"
    "    INDEX 01 00:03:00\r\n";

class HeldDumpTest : public ::testing::Test {
protected:
    static fs::path lay_out(const fs::path& root) {
        fs::create_directories(root / "english-cd");
        fs::create_directories(root / "work");
        return root / "work";
    }
    // The two tracks' files and the sheet, in folder.
    static fs::path make_dump(const fs::path& folder, const std::string& sheet = kSheet) {
        // Also called again on the same folder, where it writes over the files of the last call,
        // so no HeldDump may still hold them by then.
        fs::create_directories(folder);
        write_file(folder / "Game (Track 1).bin", std::vector<std::uint8_t>(10 * 2352, 1));
        // 300 sectors of 2352 bytes, enough to hold the 225 sector pregap and 75 sectors after it.
        write_file(folder / "Game (Track 2).bin", std::vector<std::uint8_t>(300 * 2352, 0));
        write_file(folder / "Game.cue", sheet);
        return folder / "Game.cue";
    }

    TempDir dir;
    // Must stay declared after dir: its initializer uses dir's path, and it is destroyed first,
    // before the temporary folder goes.
    ScopedCurrentDir in_work{lay_out(dir.path())};
};

TEST_F(HeldDumpTest, ADumpIsReadAndItsFilesHeldUntilItGoes) {
    const fs::path cue = make_dump(dir.path() / "dump");
    {
        HeldDump dump(cue.string());
        ASSERT_FALSE(dump.hold().stopped());
        EXPECT_EQ(dump.tracks().tracks.size(), 2u);
        EXPECT_EQ(dump.data_track().number, 2u);
        // Counted from the start of the disc, not of the file: 10 sectors of track 1, then
        // 00:03:00 at 75 sectors a second, which is 225, giving 235.
        EXPECT_EQ(dump.data_track().start, 10u + 225u);
        ASSERT_EQ(dump.files().size(), 2u);
        for (const char* name : {"Game.cue", "Game (Track 1).bin", "Game (Track 2).bin"}) {
            Handle other = kNoHandle;
            EXPECT_EQ(platform().open_file((cue.parent_path() / name).string().c_str(),
                                           Access::ReadWrite, other),
                      kErrorSharingViolation)
                << name;
        }
    }
    // The block above has destroyed the dump, so the same read-write open that was refused now
    // succeeds.
    Handle after = kNoHandle;
    ASSERT_EQ(platform().open_file(cue.string().c_str(), Access::ReadWrite, after), kErrorSuccess);
    EXPECT_EQ(platform().close_handle(after), kErrorSuccess);
}

TEST_F(HeldDumpTest, WhatIsWrongIsSaidWithTheFileAndLine) {
    struct Case {
        const char* what;
        std::string sheet;
        const char* words;
    };
    const Case cases[] = {
        {"a missing file", std::string(kSheet) + "FILE \"Game (Track 3).bin\" BINARY\r\n  TRACK 03 "
                                                 "AUDIO\r\n    INDEX 01 00:00:00\r\n",
         "Game (Track 3).bin"},
        {"a line that is no command", std::string(kSheet) + "HELLO\r\n", "line 8: "},
        {"a WAVE file", "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n",
         "BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path cue = make_dump(dir.path() / "dump", c.sheet);
        // Opened before hold(), so that what it prints is caught; the same words must also reach
        // the result's why.
        OutputCapture capture;
        HeldDump dump(cue.string());
        const StepResult held = dump.hold();
        EXPECT_TRUE(held.stopped());
        const std::string said = capture.take();
        EXPECT_NE(said.find("Game.cue"), std::string::npos) << said;
        EXPECT_NE(said.find(c.words), std::string::npos) << said;
        EXPECT_NE(held.why.find(c.words), std::string::npos) << held.why;
    }
}

TEST_F(HeldDumpTest, ADumpInsideTheEnglishDiscsFoldersIsRefused) {
    for (const char* folder : {"english-disc", "english-disc.draft"}) {
        SCOPED_TRACE(folder);
        // The dump itself is well formed, so only its place can be the reason for the refusal.
        const fs::path cue = make_dump(dir.path() / "english-cd" / folder);
        {
            OutputCapture capture;
            HeldDump dump(cue.string());
            const StepResult held = dump.hold();
            EXPECT_TRUE(held.stopped());
            EXPECT_NE(capture.take().find("english-disc/ or english-disc.draft/"),
                      std::string::npos);
        }
        fs::remove_all(cue.parent_path());  // once nothing holds its files
    }
}

}  // namespace
}  // namespace talv::test
