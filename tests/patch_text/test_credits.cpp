/*
 * Compiles small credits scripts into a fixed block and checks the bytes, the line offsets, the
 * counters and the exact messages. Most tests go through compile, which writes the script file and
 * runs read_credits_text on a guarded block. The offsets, the group counter and the flag for the
 * processing line live in run, so they carry over between compiles until a test assigns a fresh
 * PatchRun. The last test goes through the patch handler instead, which adds the check of the
 * original bytes and of the window.
 */
#include <string>

#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/text/credits.h"
#include "text_fixture.h"

namespace talv::test {
namespace {

// The byte count that follows is right-aligned in four columns, hence the three spaces before a
// single digit in the expected texts.
const std::string kProcessing = "Processing \"text/credits.txt\"   ... space for 3943 bytes, using ";

class Credits : public TextTest {
protected:
    bool compile(const std::string& content) {
        write("text/credits.txt", content);
        return read_credits_text(run, block.span());
    }
    GuardedBuffer block{kCreditsBlockSize};
};

// The block opens with two zeros and text starts at offset 2. No line can then have offset 0,
// which is free to close the offset list. Unused space is filled with 0x4A. The 77 planted
// beforehand proves that the closing zero is really written.
TEST_F(Credits, EmptyFileGivesTwoZerosAndFiller) {
    run.aCreditsLineOffsets[0] = 77;
    ASSERT_TRUE(compile(kBom));
    EXPECT_EQ(take_output(), kProcessing + "   2 bytes.\n");
    EXPECT_EQ(block.bytes(0, 2), (Bytes{0, 0}));
    EXPECT_EQ(block.bytes(2, kCreditsBlockSize - 2), Bytes(kCreditsBlockSize - 2, 0x4A));
    EXPECT_EQ(run.aCreditsLineOffsets[0], 0u);
    EXPECT_TRUE(block.intact());
    EXPECT_EQ(run.nTextStringGroups, 1);
}

// A and its zero take bytes 2 and 3, so B starts at 4 and the total is 6. The empty line stores
// nothing and points at the second opening zero, offset 1. CRLF line ends must give the same
// result.
TEST_F(Credits, LinesAEmptyBGiveTheirOffsets) {
    for (const std::string& text : {utf8("{A}\n{}\n{B}\n"), utf8(crlf("{A}\n{}\n{B}\n"))}) {
        run = PatchRun{};
        ASSERT_TRUE(compile(text));
        EXPECT_EQ(take_output(), kProcessing + "   6 bytes.\n");
        EXPECT_EQ(block.bytes(0, 7), (Bytes{0x00, 0x00, 0x41, 0x00, 0x42, 0x00, 0x4A}));
        EXPECT_EQ(run.aCreditsLineOffsets[0], 2u);
        EXPECT_EQ(run.aCreditsLineOffsets[1], 1u);
        EXPECT_EQ(run.aCreditsLineOffsets[2], 4u);
        EXPECT_EQ(run.aCreditsLineOffsets[3], 0u);
    }
}

// A bar and a digit from 1 to 9 become one byte, 0x20 minus the digit: 1 gives 0x1F, 9 gives 0x17
// and 5 gives 0x1B.
TEST_F(Credits, KernEscapes) {
    ASSERT_TRUE(compile(utf8("{a|1b|9|5}")));
    EXPECT_EQ(block.bytes(2, 6), (Bytes{'a', 0x1F, 'b', 0x17, 0x1B, 0x00}));
}

// Only the message is limited to one per run; the group counter still rises with each compile.
TEST_F(Credits, ProcessingLineOncePerRun) {
    ASSERT_TRUE(compile(utf8("{A}")));
    ASSERT_TRUE(compile(utf8("{A}")));
    EXPECT_EQ(take_output(), kProcessing + "   4 bytes.\n");
    EXPECT_EQ(run.nTextStringGroups, 2);
    run = PatchRun{};  // a new run prints it again
    ASSERT_TRUE(compile(utf8("{A}")));
    EXPECT_EQ(take_output(), kProcessing + "   4 bytes.\n");
}

// Three lines give offsets 2, 4 and 6. The shorter file rewrites entry 0 and closes at entry 1,
// leaving the 6 behind, so a reader must stop at the first zero.
TEST_F(Credits, EntriesPastTheClosingZeroKeepTheirValues) {
    ASSERT_TRUE(compile(utf8("{A} {B} {C}")));
    ASSERT_TRUE(compile(utf8("{A}")));
    EXPECT_EQ(run.aCreditsLineOffsets[1], 0u);
    EXPECT_EQ(run.aCreditsLineOffsets[2], 6u);  // left from the longer first file
}

TEST_F(Credits, LineLengths) {
    // 40 source bytes with kern escapes store fewer; 41 are refused whatever they store.
    const std::string forty = std::string(36, 'x') + "|1|2";
    ASSERT_TRUE(compile(utf8("{" + forty + "}")));
    // 36 letters and two kern bytes are 38 stored bytes, at 2 to 39. The last is 0x1E for the 2,
    // then come the closing zero and the filler.
    EXPECT_EQ(block.bytes(2 + 37, 3), (Bytes{0x1E, 0x00, 0x4A}));
    take_output();
    EXPECT_FALSE(compile(utf8("{" + std::string(37, 'x') + "|1|2}")));
    EXPECT_EQ(take_output(),
              "Credits text line too long (40 char max) at line 1 in file \"text/credits.txt\"!\nAborting!\n");
}

// The closing zero needs an entry too, so 383 lines fill entries 0 to 382 and zero goes into 383.
// Empty lines store no bytes, which keeps the block size from being the limit reached first.
TEST_F(Credits, Lines383AcceptedAnd384Refused) {
    std::string text;
    for (int i = 0; i < 383; ++i) text += "{}\n";
    ASSERT_TRUE(compile(utf8(text)));
    EXPECT_EQ(run.aCreditsLineOffsets[382], 1u);
    EXPECT_EQ(run.aCreditsLineOffsets[383], 0u);
    take_output();
    EXPECT_FALSE(compile(utf8(text + "{}\n")));
    EXPECT_EQ(take_output(),
              "Too many lines of credits text (384 max) at line 384 in file \"text/credits.txt\"!\nAborting!\n");
}

TEST_F(Credits, BlockFilledExactlyThenNoRoom) {
    // 2 + 98 lines of 39 + 0 = 3922 bytes, then one line of 20 + 0 ends at byte 3942.
    std::string text;
    for (int i = 0; i < 98; ++i) text += "{" + std::string(39, 'a') + "}\n";
    text += "{" + std::string(20, 'b') + "}\n";
    ASSERT_TRUE(compile(utf8(text)));
    EXPECT_EQ(take_output(), kProcessing + "3943 bytes.\n");
    EXPECT_EQ(block.bytes(kCreditsBlockSize - 2, 2), (Bytes{'b', 0x00}));
    EXPECT_TRUE(block.intact());
    EXPECT_FALSE(compile(utf8(text + "{}")));
    EXPECT_EQ(take_output(),
              "No room for Credits text (3943 bytes max) at line 100 in file \"text/credits.txt\"!\nAborting!\n");
    EXPECT_TRUE(block.intact());
}

TEST_F(Credits, FailureMessages) {
    struct Case {
        const char* name;
        std::string content;
        std::string output;
    };
    const std::string at = " in file \"text/credits.txt\"!\nAborting!\n";
    const Case cases[] = {
        {"a number", "{A}\n12", "Expected a string (credits text) at line 2" + at},
        {"non-ASCII", "{A}\n\n{\xC2\xA9 2026}", "Found Shift-JIS instead of ASCII at line 3" + at},
        {"kern at the end", "{A|}", "Illegal kern value (1..9 is allowed) at line 1" + at},
        {"kern 0", "{A|0}", "Illegal kern value (1..9 is allowed) at line 1" + at},
        {"kern letter", "{}\n{|a}", "Illegal kern value (1..9 is allowed) at line 2" + at},
        {"tokenizer error", "{A", "String not terminated at line 1 in script file text/credits.txt ... aborting!\n"},
        {"no mark", "", "Script file \"text/credits.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run = PatchRun{};
        // utf8 supplies the mark at the start of the file, so the case without a mark has to write
        // its text directly.
        EXPECT_FALSE(compile(std::string(c.name) == "no mark" ? "{A}" : utf8(c.content)));
        EXPECT_EQ(take_output(), c.output);
        EXPECT_EQ(run.nTextStringGroups, 0);
        // A failed compile leaves the flag set, so the processing line is still to come with the
        // next success in the same run.
        EXPECT_EQ(run.bCreditsVerbose, 1);
        EXPECT_TRUE(block.intact());
    }
}

// A destination one byte short is refused even though this text needs only 4 bytes, because the
// whole block is always filled. The message names no script line.
TEST_F(Credits, MissingFileAndShortDestination) {
    GuardedBuffer short_block(kCreditsBlockSize - 1);
    write("text/credits.txt", utf8("{A}"));
    EXPECT_FALSE(read_credits_text(run, short_block.span()));
    EXPECT_EQ(take_output(),
              "No room for Credits text (3943 bytes max) in file \"text/credits.txt\"!\nAborting!\n");
    EXPECT_TRUE(short_block.intact());
    std::filesystem::remove(m_dir.path() / "text/credits.txt");
    EXPECT_FALSE(read_credits_text(run, block.span()));
    EXPECT_EQ(take_output(), "Unable to open weapon string file \"text/credits.txt\"!\nAborting!\n");
}

TEST_F(Credits, HandlerChecksTheOriginalAndTheWindow) {
    write("text/credits.txt", utf8("{A}"));
    Bytes original(0x2000, 0), hackable(0x2000, 0xEE);
    const WindowPtrs window{original.data(), hackable.data(), 0x10000, original.size()};
    original[0x100] = 0x00;
    original[0x101] = 0x81;
    const PatchRecord record = patch_handler(0x10100, 0x00, 0x81, read_credits_str_file);
    ASSERT_TRUE(read_credits_str_file(run, record, window));
    EXPECT_EQ(Bytes(hackable.begin() + 0x100, hackable.begin() + 0x105), (Bytes{0, 0, 'A', 0, 0x4A}));
    // The handler writes the full 3943 bytes, filler included, and the byte after them keeps its
    // 0xEE.
    EXPECT_EQ(hackable[0x100 + kCreditsBlockSize - 1], 0x4A);
    EXPECT_EQ(hackable[0x100 + kCreditsBlockSize], 0xEE);
    take_output();

    original[0x100] = 0x01;
    EXPECT_FALSE(read_credits_str_file(run, record, window));
    EXPECT_EQ(take_output(), "read_credits_str_file - The patch at 0x00010100 doesn't match!\nAborting!\n");
    // This leaves 3942 bytes up to the window's end, one too few. Its check bytes match the zeroed
    // original, so only the range can cause the refusal.
    const PatchRecord late = patch_handler(0x10000 + 0x2000 - 3942, 0, 0, read_credits_str_file);
    EXPECT_FALSE(read_credits_str_file(run, late, window));
    EXPECT_EQ(take_output(),
              "read_credits_str_file - The patch at 0x0001109a lies outside its window!\nAborting!\n");
    EXPECT_EQ(run.nTextStringGroups, 1);
}

}  // namespace
}  // namespace talv::test
