// A cue sheet read from its file: through the seam, a file too big for a cue sheet refused
// unread, a missing one named.
#include <gtest/gtest.h>

#include <string>

#include "disc/cue_file.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::TempDir;
using test::write_file;

TEST(CueFile, ASheetIsReadFromItsFile) {
    TempDir dir;
    write_file(dir.path() / "d.cue",
               std::string("\xEF\xBB\xBF" "FILE \"d.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                           "    INDEX 01 00:00:00\r\n"));
    const CueParse parsed = read_cue_sheet((dir.path() / "d.cue").string());
    ASSERT_TRUE(parsed.sheet) << parsed.error.message();
    EXPECT_TRUE(parsed.sheet->byte_order_mark);
    ASSERT_EQ(parsed.sheet->files.size(), 1u);
    EXPECT_EQ(parsed.sheet->files[0].name, "d.bin");
}

TEST(CueFile, AMissingOrOversizedSheetIsRefused) {
    TempDir dir;
    const std::string missing = (dir.path() / "none.cue").string();
    EXPECT_EQ(read_cue_sheet(missing).error.message(),
              "the cue sheet " + missing + " is missing or cannot be opened");
    // A BIN given for the sheet: over 1 MB.
    write_file(dir.path() / "big.cue", std::string(kCueSheetLimit + 2352, 'x'));
    const CueParse big = read_cue_sheet((dir.path() / "big.cue").string());
    EXPECT_FALSE(big.sheet);
    EXPECT_EQ(big.error.message(), "the cue sheet is 1050928 bytes: over 1 MB, which no cue sheet is");
    // What the parser refuses comes back as it gives it.
    write_file(dir.path() / "bad.cue", std::string("FILE \"a.wav\" WAVE\n"));
    EXPECT_EQ(read_cue_sheet((dir.path() / "bad.cue").string()).error.message(),
              "line 1: \"a.wav\" is a sound file (WAVE): the kit reads only BINARY files; convert "
              "them to BIN");
}

}  // namespace
}  // namespace talv
