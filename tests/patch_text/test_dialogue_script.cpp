/*
 * Runs the dialogue script compiler on small scripts and compares the bytes it writes, the text it
 * prints and the group counter with results worked out by hand. Most tests hand script text to
 * compile(), which saves it and compiles it into the fixture's FakeSection through a window
 * starting at section byte 0. The row says where the pointer table lies and how much space follows
 * it for messages. The run and the section belong to the fixture, so a test that compiles more
 * than once replaces whichever of them must start afresh.
 */
#include <string>
#include <vector>

#include "patch/text/dialogue_script.h"
#include "text_fixture.h"

namespace talv::test {
namespace {

constexpr char kScript[] = "text/script_t.txt";
constexpr std::uint32_t kSection = 0x1269A000;
// Stray writes show only because they change this value. An EOL delay of 18 is stored as 0x100 -
// 18 = 0xEE and would go unseen, so keep that delay out of the bounds tests.
constexpr std::uint8_t kUntouched = 0xEE;

// A section-form window over a small level section: index k is section byte k.
struct FakeSection {
    explicit FakeSection(std::size_t size = 0x400) : original(size, 0x11), hackable(size, kUntouched) {}
    // The pointers lead into the two vectors, so they must be taken again after a new section is
    // assigned; compile() does this on each call.
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0, hackable.size()}; }
    Bytes at(std::size_t offset, std::size_t count) const {
        return {hackable.begin() + static_cast<std::ptrdiff_t>(offset),
                hackable.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }
    // True when no byte outside [from, to) was written.
    bool untouched_outside(std::size_t from, std::size_t to) const {
        // When from equals to, the excluded range is empty, so (0, 0) asks that the whole view be
        // unwritten, as the refusal tests do.
        for (std::size_t i = 0; i < hackable.size(); ++i) {
            if ((i < from || i >= to) && hackable[i] != kUntouched) return false;
        }
        return true;
    }
    Bytes original;
    Bytes hackable;
};

DialogueScriptRow row_of(std::uint32_t table, std::uint32_t count, std::uint32_t space,
                         std::uint8_t verbose = 1) {
    // The row's key is fixed to kSection, the same key compile() passes on, so the two agree
    // unless a test calls compile_script_file itself.
    return {kSection, table, count, space, kScript, verbose};
}

class DialogueScript : public TextTest {
protected:
    // The script is saved exactly as given. Callers wrap it in utf8(), because a file without the
    // mark is refused.
    bool compile(const std::string& script, const DialogueScriptRow& row) {
        write(kScript, script);
        return compile_script_file(run, row, kSection, section.ptrs());
    }
    FakeSection section;
};

TEST_F(DialogueScript, TwoMessagesGiveTableMessagesAndFiller) {
    const std::string script = utf8(
        "; two speakers\n"
        "{Ana} 3 4 5 1\n"
        "  {Hello} 1\n"
        "  {Go!} 63\n"
        "0\n"
        "{Bo} 300 0 2 0 0\n");
    ASSERT_TRUE(compile(script, row_of(0x100, 2, 24)));
    EXPECT_EQ(take_output(),
              "Processing \"text/script_t.txt\" ... space for   24 bytes, using   22 bytes.\n");
    // Message 0 takes 5 header bytes, 5 + 1 for Hello, 3 + 1 for Go! and the end byte, 16 in all,
    // so message 1 starts at 0x108 + 16 = 0x118. Its 6 bytes bring the total to the 22 reported.
    // An EOL delay is stored as 0x100 minus the delay: 1 gives 0xFF and 63 gives 0xC1.
    const Bytes expected = {
        0x08, 0x01, 0x00, 0x00,                    // message 0 at 0x108
        0x18, 0x01, 0x00, 0x00,                    // message 1 at 0x118
        0x00, 0x03, 0x04, 0x05, 0x01,              // header: 0, face, adpcm, delay, next
        'H', 'e', 'l', 'l', 'o', 0xFF,             // EOL delay 1
        'G', 'o', '!', 0xC1,                       // EOL delay 63
        0x00,                                      // end of message 0
        0x00, 0x2C, 0x00, 0x02, 0x00,              // face 300 stored as 44
        0x00,                                      // end of message 1 (no lines: 6 bytes)
        0x4A, 0x4A,                                // filler to the end of the space
    };
    EXPECT_EQ(section.at(0x100, expected.size()), expected);
    EXPECT_TRUE(section.untouched_outside(0x100, 0x100 + 8 + 24));
    // The counter rises once for the script, not once for each of its two messages.
    EXPECT_EQ(run.nTextStringGroups, 1);
}

TEST_F(DialogueScript, CrLfAndLfScriptsGiveTheSameBytes) {
    const std::string text = "{A} 1 2 3 0\n{x} 2\n0\n{B} 1 1 1 1\n{y} 3 0\n";
    ASSERT_TRUE(compile(utf8(text), row_of(0x40, 2, 40, 0)));
    const Bytes lf = section.hackable;
    // A fresh section keeps bytes of the first compile from standing in for something the second
    // one failed to write.
    section = FakeSection();
    ASSERT_TRUE(compile(utf8(crlf(text)), row_of(0x40, 2, 40, 0)));
    EXPECT_EQ(section.hackable, lf);
    EXPECT_EQ(take_output(), "");  // no "Processing" line for a row that is not verbose
}

TEST_F(DialogueScript, ExactFitLeavesNoFiller) {
    ASSERT_TRUE(compile(utf8("{A} 1 1 1 1 0 {B} 1 1 1 1 0"), row_of(0x10, 2, 12)));
    EXPECT_EQ(take_output(),
              "Processing \"text/script_t.txt\" ... space for   12 bytes, using   12 bytes.\n");
    EXPECT_TRUE(section.untouched_outside(0x10, 0x10 + 8 + 12));
    // The messages start at 0x18, after the 8 table bytes, so this is the last byte of the space.
    // It holds the end 0 of the second message instead of filler.
    EXPECT_EQ(section.at(0x18 + 11, 1), Bytes{0x00});
}

TEST_F(DialogueScript, HamChainsTheMessagesInScriptOrder) {
    run.options.bHam = 1;
    std::string script;
    for (int k = 0; k < 7; ++k) script += "{P} 0 0 0 99 0\n";  // next message 99 is ignored
    ASSERT_TRUE(compile(utf8(script), row_of(0x20, 7, 42)));
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // The table takes 7 * 4 = 28 bytes and each message 6, with the next-message number in
        // header byte 4. For k = 2 that is 0x20 + 28 + 12 + 4 = 0x4C, which must hold 3; the last
        // message gets 0, not 7.
        EXPECT_EQ(section.at(0x20 + 28 + 6 * k + 4, 1), Bytes{static_cast<std::uint8_t>(k == 6 ? 0 : k + 1)});
    }
}

TEST_F(DialogueScript, LongLinesWarnButAreStoredWhole) {
    const std::string line32(32, 'a');
    const std::string line33 = std::string(32, 'b') + 'c';
    ASSERT_TRUE(compile(utf8("{A} 0 0 0 0\n{" + line32 + "} 1\n{" + line33 + "} 1\n0\n"),
                        row_of(0x10, 1, 80, 0)));
    EXPECT_EQ(take_output(),
              "Message string too long (max 32) at line line 3 in file \"text/script_t.txt\"!\nAborting!\n"
              "33 long \"" + line33 + "\"\n");
    // The second line follows the 4-byte table, 5 header bytes and the first line's 32 characters
    // plus delay byte. The line of exactly 32 characters draws no warning.
    EXPECT_EQ(section.at(0x14 + 5 + 33, 33), bytes_of(line33));
    EXPECT_EQ(run.nTextStringGroups, 1);
}

TEST_F(DialogueScript, ZeroByteInALongLineCutsOnlyTheWarningsQuote) {
    // Found by fuzzing: the warning quotes with %.*s, which stops at a 0 byte; the line itself
    // is stored whole, 0 byte included.
    const std::string line = std::string("ab") + '\0' + std::string(31, 'c');
    ASSERT_TRUE(compile(utf8("{A} 0 0 0 0 {" + line + "} 1 0"), row_of(0x10, 1, 64, 0)));
    EXPECT_EQ(take_output(),
              "Message string too long (max 32) at line line 1 in file \"text/script_t.txt\"!\nAborting!\n"
              "34 long \"ab\"\n");
    EXPECT_EQ(section.at(0x14 + 5, 35), bytes_of(line + "\xFF"));
}

TEST_F(DialogueScript, SameScriptForTwoRowsMovesOnlyThePointers) {
    const std::string script = utf8("{A} 1 2 3 4 {line} 5 0 {B} 1 1 1 1 0");
    ASSERT_TRUE(compile(script, row_of(0x40, 2, 20, 0)));
    // The message bytes hold no addresses, so they can be compared across table positions. They
    // take 11 + 6 = 17 bytes, and filler makes up the 20.
    const Bytes first_messages = section.at(0x48, 20);
    const Bytes first_table = section.at(0x40, 8);
    section = FakeSection();
    ASSERT_TRUE(compile(script, row_of(0x80, 2, 20, 0)));
    EXPECT_EQ(section.at(0x88, 20), first_messages);
    EXPECT_NE(section.at(0x80, 8), first_table);
    // A pointer is a little-endian section offset: the table at 0x80 plus two 4-byte entries gives
    // 0x88.
    EXPECT_EQ(section.at(0x80, 4), (Bytes{0x88, 0x00, 0x00, 0x00}));
}

TEST_F(DialogueScript, FailureMessages) {
    struct Case {
        const char* name;
        std::string script;  // after the mark
        std::string output;
    };
    const std::string at = " in file \"text/script_t.txt\"!\nAborting!\n";
    const Case cases[] = {
        {"number where a message starts", "{A} 1 1 1 1 0\n\n5", "Expected a string (person's name) at line 3" + at},
        {"face icon", "{A}\n{x}", "Expected a number (face icon) at line 2" + at},
        {"adpcm speech", "{A} 1 {x}", "Expected a number (adpcm speech) at line 1" + at},
        {"delay at end", "{A} 1 2\n\n", "Expected a number (delay at end-of-message) at line 3" + at},
        {"next message", "{A} 1 2 3 {x}", "Expected a number (next message to display) at line 1" + at},
        {"non-ASCII text", "{A} 1 2 3 4\n{caf\xC3\xA9} 1 0", "Found Shift-JIS instead of ASCII at line 2" + at},
        {"no EOL delay", "{A} 1 2 3 4\n{x}\n{y}", "EOL delay (1-63) missing at line 3" + at},
        {"EOL delay 0", "{A} 1 2 3 4 {x} 0", "EOL delay (1-63) invalid number at line 1" + at},
        {"EOL delay 64", "{A} 1 2 3 4 {x}\n64", "EOL delay (1-63) invalid number at line 2" + at},
        {"other number among the lines", "{A} 1 2 3 4 {x} 1 2", "Expected a '0' at end of message at line 1" + at},
        {"end of file in a message", "{A} 1 2 3 4 {x} 1\n", "Unexpected EOF in the middle of message text at line 2" + at},
        {"one message too few", "{A} 1 2 3 4 0", "Found 1 messages in file \"text/script_t.txt\" (expected 2)!\nAborting!\n"},
        {"one message too many", "{A} 1 1 1 1 0 {B} 1 1 1 1 0 {C} 1 1 1 1 0",
         "Found 3 messages in file \"text/script_t.txt\" (expected 2)!\nAborting!\n"},
        {"text too long", "{A} 1 1 1 1 {0123456789} 1 0 {B} 1 1 1 1 {x} 1 0",
         "Text too long in file \"text/script_t.txt\"!\nGot space for 16 bytes, using 25 bytes!\nAborting!\n"},
        {"tokenizer error only", "{A} 1 1 1 1 {x", "String not terminated at line 1 in script file text/script_t.txt ... aborting!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        section = FakeSection();
        run = PatchRun{};
        EXPECT_FALSE(compile(utf8(c.script), row_of(0x100, 2, 16)));
        EXPECT_EQ(take_output(), c.output);
        EXPECT_EQ(run.nTextStringGroups, 0);
        // A failed compile may already have written to its own table and space; the rule is only
        // that nothing outside them changes.
        EXPECT_TRUE(section.untouched_outside(0x100, 0x100 + 8 + 16));
    }
}

// The three messages need 18 of the 64 bytes, so the count alone makes this script fail.
TEST_F(DialogueScript, TooManyMessagesNeverWritePointersPastTheTable) {
    // Message 2 has no table entry: its pointer would land on message 0's header.
    EXPECT_FALSE(compile(utf8("{A} 7 8 9 1 0 {B} 1 1 1 1 0 {C} 1 1 1 1 0"), row_of(0x100, 2, 64)));
    EXPECT_EQ(section.at(0x108, 5), (Bytes{0x00, 0x07, 0x08, 0x09, 0x01}));
    EXPECT_EQ(take_output(), "Found 3 messages in file \"text/script_t.txt\" (expected 2)!\nAborting!\n");
}

TEST_F(DialogueScript, OverlongScriptStopsAtTheEndOfTheSpace) {
    // The space ends 4 bytes before the window does; nothing may reach those bytes.
    const std::string line(30, 'x');
    std::string script = "{A} 1 1 1 1";
    for (int i = 0; i < 40; ++i) script += " {" + line + "} 1";
    script += " 0";
    FakeSection small(0x100 + 4 + 60 + 4);
    section = small;
    // The 40 lines of 30 + 1 bytes, the 5 header bytes and the end 0 make 1246. Counting goes on
    // after the space is full, so the report gives the whole size.
    EXPECT_FALSE(compile(utf8(script), row_of(0x100, 1, 60)));
    EXPECT_EQ(take_output(),
              "Text too long in file \"text/script_t.txt\"!\nGot space for 60 bytes, using 1246 bytes!\nAborting!\n");
    EXPECT_TRUE(section.untouched_outside(0x100, 0x100 + 4 + 60));
}

TEST_F(DialogueScript, RowOfAnotherSectionIsRefused) {
    write(kScript, utf8("{A} 1 1 1 1 0"));
    DialogueScriptRow row = row_of(0x10, 1, 6);
    // The call bypasses compile() to pass a key that differs from the row's. The row is verbose,
    // yet no "Processing" line appears, so the refusal comes before it.
    EXPECT_FALSE(compile_script_file(run, row, kSection + 0x1000, section.ptrs()));
    EXPECT_EQ(take_output(),
              "Mismatch between aLevel12x12FontCode[] & aLevelScriptLocations[]!\nAborting!\n");
    EXPECT_TRUE(section.untouched_outside(0, 0));
}

TEST_F(DialogueScript, AreaOutsideTheWindowIsRefusedBeforeLoading) {
    // The area would end at 0x3F0 + 4 + 64 = 0x434, past the 0x400 bytes of the window.
    EXPECT_FALSE(compile(utf8("{A} 1 1 1 1 0"), row_of(0x3F0, 1, 64)));
    EXPECT_EQ(take_output(),
              "Script area of file \"text/script_t.txt\" lies outside its window!\nAborting!\n");
    EXPECT_TRUE(section.untouched_outside(0, 0));
}

TEST_F(DialogueScript, LoadingMessages) {
    // This test has written no script yet, so opening fails here; the next call finds a file, but
    // one without the UTF-8 mark.
    EXPECT_FALSE(compile_script_file(run, row_of(0x10, 1, 6), kSection, section.ptrs()));
    EXPECT_EQ(take_output(), "Unavble to open script file \"text/script_t.txt\"!\nAborting!\n");
    EXPECT_FALSE(compile("{A} 1 1 1 1 0", row_of(0x10, 1, 6)));
    EXPECT_EQ(take_output(),
              "Script file \"text/script_t.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n");
    EXPECT_TRUE(section.untouched_outside(0, 0));
}

}  // namespace
}  // namespace talv::test
