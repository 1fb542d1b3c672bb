/*
 * Runs slide show scripts through the two compilers that use them and compares the stored bytes,
 * the pointer tables and the printed messages. The fixture starts with ten scripts that hold just
 * the UTF-8 mark, and a test overwrites the ones it needs. The IPL compiler takes script 1 into a
 * 512-byte area, while the intro compiler takes scripts 0 to 9 into one RAM window. Both build
 * their result in a temporary buffer and copy it out after success, so destinations are filled
 * with 0xEE beforehand and a failed compile must leave that fill as it was.
 */
#include <string>
#include <string_view>

#include "common/byte_order.h"
#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/text/slideshow.h"
#include "patch/text/text_buffer.h"
#include "text_fixture.h"

namespace talv::test {
namespace {

// Reads through a raw pointer with no bounds check, so the caller must have fetched at least at +
// 4 bytes.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return get_le32(b.data() + at);
}

std::string intro(int k) { return "text/intro_s" + std::to_string(k) + ".txt"; }

// Builds the progress line printed for a compiled intro script. The field widths pad the numbers,
// so 1, 2 and 22 print as "  1", " 2" and "  22". The byte count covers message data plus 4 bytes
// per message pointer: script 0 in the first test has 14 data bytes and two messages, giving 14 +
// 8 = 22.
std::string processing(int k, int lines, int tracks, int bytes) {
    char text[128];
    std::snprintf(text, sizeof text, "Processing \"text/intro_s%d.txt\"  ... %3d lines, %2d tracks, using %4d bytes.\n",
                  k, lines, tracks, bytes);
    return text;
}

// RAM-form window reaching RAM 0x40000 + 0x20000 (the handler's destination).
struct IntroWindow {
    static constexpr std::size_t kSize = 0x40000;  // RAM 0x30000 to 0x6FFFF
    // The two halves get different fills, so a byte still 0xEE in hackable was neither written nor
    // copied over from original.
    IntroWindow() : original(kSize, 0), hackable(kSize, 0xEE) {}
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0x30000, kSize}; }
    // Takes RAM addresses, not offsets: RAM 0x40000 is byte 0x10000 of the window. A range outside
    // 0x30000 to 0x6FFFF would form invalid iterators.
    Bytes at(std::uint32_t ram, std::size_t count) const {
        return {hackable.begin() + (ram - 0x30000), hackable.begin() + (ram - 0x30000 + count)};
    }
    Bytes original, hackable;
};

class SlideShow : public TextTest {
protected:
    // A file with just the mark is a valid script with no messages. Giving all ten one lets the
    // intro compiler run through to the end unless a test breaks a script on purpose.
    SlideShow() {
        for (int k = 0; k < 10; ++k) write(intro(k), kBom);
    }
    // Replaces script 1, the one the IPL compiler reads. The script must already carry the mark,
    // which is why callers wrap their text in utf8().
    bool compile_ipl(const std::string& script) {
        write(intro(1), script);
        return read_ipl_slideshow(run, ipl.span());
    }
    // The record holds zeros for its address and bytes, yet the output lands at RAM 0x40000: the
    // handler uses its own destination, not the record's address.
    bool compile_intro() {
        return read_intro_slideshow(run, patch_handler(0, 0, 0, read_intro_slideshow), window.ptrs());
    }
    GuardedBuffer ipl{kIplSlideShowSize};
    IntroWindow window;
};

TEST_F(SlideShow, TwoScriptsOfTwoMessagesForTheIntro) {
    write(intro(0), utf8("1 {A} {hi} 5 0\n2 {B} 0\n"));
    write(intro(1), utf8(crlf("3 {C} 1 0\n4 {D} {x} 9 1 0\n")));
    ASSERT_TRUE(compile_intro());
    // Script 0 has one line and two messages with 9 + 5 data bytes; script 1 has one line and two
    // messages with 6 + 9, so 15 + 8 = 23.
    std::string expected = processing(0, 1, 2, 22) + processing(1, 1, 2, 23);
    for (int k = 2; k < 10; ++k) expected += processing(k, 0, 0, 0);
    EXPECT_EQ(take_output(), expected);
    EXPECT_EQ(run.nTextStringGroups, 10);

    // The block opens with one pointer per script, followed at 0x40 by the message pointers of all
    // scripts in one run. Script 0 owns the slots at 0x40 and 0x44, script 1 those at 0x48 and
    // 0x4C.
    const Bytes tables = window.at(0x40000, 0x58);
    EXPECT_EQ(le32(tables, 0x00), 0x40040u);
    EXPECT_EQ(le32(tables, 0x04), 0x40048u);
    // An empty script points at the next free slot, 0x40050. That slot holds 0, so a reader finds
    // the end of the list at once.
    for (int k = 2; k < 10; ++k) EXPECT_EQ(le32(tables, 4 * k), 0x40050u) << "empty script " << k;
    EXPECT_EQ(le32(tables, 0x28), 0u);  // entries 10 to 15 stay 0
    // Message data starts 0x2000 bytes into the block, and each pointer is the previous one plus
    // that message's size: 0x42000 + 9 = 0x42009, then + 5 = 0x4200E, then + 6 = 0x42014.
    EXPECT_EQ(le32(tables, 0x40), 0x42000u);
    EXPECT_EQ(le32(tables, 0x44), 0x42009u);
    EXPECT_EQ(le32(tables, 0x48), 0x4200Eu);
    EXPECT_EQ(le32(tables, 0x4C), 0x42014u);
    EXPECT_EQ(le32(tables, 0x50), 0u);
    const Bytes data = {
        1, 2, 'A', 0, 'h', 'i', 0, 5, 0,  // delay, name length, name, line + EOL delay, end
        2, 2, 'B', 0, 0,                  // a message with no items
        3, 2, 'C', 0, 1, 0,               // a clear right after the name
        4, 2, 'D', 0, 'x', 0, 9, 1, 0,    // a clear right after a line
    };
    EXPECT_EQ(window.at(0x42000, data.size()), data);
    // Only the used part of the buffer is copied.
    EXPECT_EQ(window.at(0x42000 + static_cast<std::uint32_t>(data.size()), 1), Bytes{0xEE});
    EXPECT_EQ(window.at(0x3FFFF, 1), Bytes{0xEE});
}

// The IPL form has a 0x40-byte head and then the data. Pointers are based at 0xB000, so the first
// message, at offset 0x40, is listed as 0xB040, and the head's last word at 0x3C holds 0xB000
// itself. Kern escapes become one byte, 0x20 minus the digit: |1 gives 0x1F and |9 gives 0x17. The
// name's length byte is 5, from four source bytes plus one, although the stored name with its
// terminator takes 4 bytes.
TEST_F(SlideShow, IplUseOfIntroS1) {
    ASSERT_TRUE(compile_ipl(utf8("7 {A|1B} {Hi|9} 40 1 0\n")));
    // Unlike the intro compiler, this one prints no progress line on success.
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(run.nTextStringGroups, 1);
    const Bytes out = ipl.bytes(0, 0x40 + 12);
    EXPECT_EQ(le32(out, 0x00), 0xB040u);
    EXPECT_EQ(le32(out, 0x04), 0u);
    EXPECT_EQ(le32(out, 0x3C), 0xB000u);
    EXPECT_EQ(Bytes(out.begin() + 0x40, out.end()),
              (Bytes{7, 5, 0x41, 0x1F, 0x42, 0x00, 'H', 'i', 0x17, 0x00, 40, 1}));
    EXPECT_EQ(ipl.bytes(0x40 + 13, 1), Bytes{0xEE});  // the end byte 0 was the last one copied
    EXPECT_EQ(ipl.bytes(0x40 + 12, 1), Bytes{0x00});
    EXPECT_TRUE(ipl.intact());
    // The temporary buffer has to be released on success as well as on failure.
    EXPECT_EQ(run.slideshow.pSlideShowBuffer, nullptr);
}

// A name may have up to 21 bytes, stored with length byte 22; one byte more fails the compile. An
// overlong line is treated differently: it prints its message, but the compile goes on and
// succeeds.
TEST_F(SlideShow, NameAndLineLengths) {
    ASSERT_TRUE(compile_ipl(utf8("1 {" + std::string(21, 'n') + "} 0")));
    EXPECT_EQ(ipl.bytes(0x41, 1), Bytes{22});
    EXPECT_FALSE(compile_ipl(utf8("1 {" + std::string(22, 'n') + "} 0")));
    EXPECT_EQ(take_output(),
              "Speaker's Name too long (max 24 chr) at line 1 in file \"text/intro_s1.txt\"!\nAborting!\n");
    const std::string line33(33, 'L');
    ASSERT_TRUE(compile_ipl(utf8("1 {N}\n{" + line33 + "} 2 0")));
    EXPECT_EQ(take_output(),
              "Message string too long (max 32) at line line 2 in file \"text/intro_s1.txt\"!\nAborting!\n"
              "33 long \"" + line33 + "\"\n");
    // The line starts at 0x44, after the delay, the length byte, 'N' and its terminator. All 33
    // bytes are stored uncut, then the terminator and the EOL delay 2, which makes 35.
    EXPECT_EQ(ipl.bytes(0x44, 35), bytes_of(line33 + std::string(1, '\0') + "\x02"));
}

TEST_F(SlideShow, FailureMessages) {
    struct Case {
        const char* name;
        std::string script;  // after the mark
        std::string output;
    };
    const std::string at = " in file \"text/intro_s1.txt\"!\nAborting!\n";
    const Case cases[] = {
        {"no delay", "1 {A} 0\n{B}", "Pre-Message Delay (1..255) missing at line 2" + at},
        {"delay 0", "0 {A} 0", "Pre-Message Delay out of range (1..255) at line 1" + at},
        {"delay 256", "\n256 {A} 0", "Pre-Message Delay out of range (1..255) at line 2" + at},
        {"no name", "1 2", "Expected a string (Speaker's Name) at line 1" + at},
        {"name at the end", "1\n", "Expected a string (Speaker's Name) at line 2" + at},
        {"non-ASCII name", "1 {\xC3\x89mile} 0", "Found Shift-JIS instead of ASCII at line 1" + at},
        {"bad kern in a name", "1 {A|0} 0", "Illegal kern value (1..9 is allowed) at line 1" + at},
        {"non-ASCII line", "1 {A}\n{\x80} 1 0", "Found Shift-JIS instead of ASCII at line 2" + at},
        {"kern at the end of a line", "1 {A}\n{x|} 1 0", "Illegal kern value (1..9 is allowed) at line 2" + at},
        {"no EOL delay", "1 {A} {x} {y}", "EOL delay (1..255) missing at line 1" + at},
        {"EOL delay 0", "1 {A} {x}\n0", "EOL delay out of range (1..255) at line 2" + at},
        {"EOL delay 256", "1 {A} {x} 256", "EOL delay out of range (1..255) at line 1" + at},
        {"two clears", "1 {A} {x} 3 1\n1 0", "Cannot end text with 2 \"clear\" commands at line 2" + at},
        {"two clears after the name", "1 {A} 1 1", "Cannot end text with 2 \"clear\" commands at line 1" + at},
        {"other number", "1 {A} 2", "Expected '1' or '0' to end message at line 1" + at},
        {"end of file in a message", "1 {A} {x} 1\n\n", "Unexpected EOF in the middle of message text at line 3" + at},
        {"tokenizer error", "1 {A} -", "Unexpected character '-' at line 1 in script file \"text/intro_s1.txt\"!\nAborting!\n"},
        {"no room for a line", "1 {A} {" + std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" +
             std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" +
             std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" +
             std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" +
             std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 {" + std::string(30, 'x') + "} 1 1 0",
         "Ran out of memory for the SlideShow at line 1" + at},
        {"fifteen messages", [] { std::string s; for (int i = 0; i < 15; ++i) s += "1 {}\n0\n"; return s; }(),
         "Too many SlideShow messages (14 max) at line 29" + at},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the destination and the run state are renewed, so the checks for an untouched area
        // and a group count of 0 speak for this case alone.
        ipl = GuardedBuffer(kIplSlideShowSize);
        run = PatchRun{};
        EXPECT_FALSE(compile_ipl(utf8(c.script)));
        EXPECT_EQ(take_output(), c.output);
        EXPECT_EQ(run.nTextStringGroups, 0);
        EXPECT_TRUE(ipl.intact());
        EXPECT_EQ(ipl.bytes(0, kIplSlideShowSize), Bytes(kIplSlideShowSize, 0xEE)) << "nothing copied";
        EXPECT_EQ(run.slideshow.pSlideShowBuffer, nullptr);
    }
}

// The words from 0x00 to 0x38 are 15 slots. One must stay 0 to close the list ahead of the word at
// 0x3C, which leaves 14 for messages.
TEST_F(SlideShow, FourteenMessagesFitTheIplTable) {
    std::string script;
    for (int i = 0; i < 14; ++i) script += "1 {}\n0\n";
    ASSERT_TRUE(compile_ipl(utf8(script)));
    const Bytes out = ipl.bytes(0, 0x40);
    EXPECT_EQ(le32(out, 13 * 4), 0xB040u + 13 * 4);  // each message is 4 bytes
    EXPECT_EQ(le32(out, 14 * 4), 0u);                 // the closing 0 just before 0x3C
    EXPECT_EQ(le32(out, 0x3C), 0xB000u);
}

TEST_F(SlideShow, IplBufferEndsAt512Bytes) {
    // 448 data bytes: a name, 13 lines of 32 bytes and one of 22 leave 5 bytes after the first
    // message; the second message's delay and name length fit, its name does not.
    // Built afresh for each name, not edited in place: GCC 12 at -O3 warns falsely (-Wrestrict)
    // on std::string::replace.
    const auto script_with = [](std::string_view second_name) {
        // The first message takes 4 + 13 * 32 + 22 + 1 = 443 bytes. The digit 1 after each string
        // is its EOL delay, and the 0 ends the message.
        std::string script = "1 {A}";
        for (int i = 0; i < 13; ++i) script.append(" {").append(30, 'x').append("} 1");
        script.append(" {").append(20, 'y').append("} 1 0\n1 {").append(second_name).append("} 0\n");
        return script;
    };
    EXPECT_FALSE(compile_ipl(utf8(script_with("nnnnnnnnn"))));
    EXPECT_EQ(take_output(), "Ran out of memory for the SlideShow at line 2 in file \"text/intro_s1.txt\"!\nAborting!\n");
    EXPECT_TRUE(ipl.intact());
    // With a name of 1 byte the second message ends on the buffer's last byte.
    ASSERT_TRUE(compile_ipl(utf8(script_with("n"))));
    // The leading 0 ends the first message; the other five bytes are the delay, the length, the
    // name, its terminator and the end byte, filling 448 exactly.
    EXPECT_EQ(ipl.bytes(kIplSlideShowSize - 6, 6), (Bytes{0x00, 1, 2, 'n', 0x00, 0x00}));
    EXPECT_TRUE(ipl.intact());
}

TEST_F(SlideShow, IntroTableHolds2031Messages) {
    // 2031 messages over the ten scripts fit; one more is refused before its pointer is stored.
    std::string many;
    // Ten times 203 is 2030, and script 9 adds one more for 2031. Each message compiles to 4
    // bytes: delay, length 1, terminator and end.
    for (int i = 0; i < 203; ++i) many += "1 {} 0\n";
    for (int k = 0; k < 10; ++k) write(intro(k), utf8(many + (k == 9 ? "1 {} 0\n" : "")));
    ASSERT_TRUE(compile_intro());
    take_output();
    EXPECT_EQ(le32(window.at(0x40000 + 0x40 + 4 * 2030, 4), 0), 0x42000u + 4 * 2030);
    // The pointer area from 0x40 to 0x2000 has 2032 words, and the last, at 0x1FFC, must stay 0 to
    // close the list.
    EXPECT_EQ(le32(window.at(0x40000 + 0x1FFC, 4), 0), 0u);

    // The first compile filled the old window, so a new one is needed to show that the refused
    // compile copies nothing.
    window = IntroWindow();
    write(intro(9), utf8(many + "1 {} 0\n1 {} 0\n"));
    EXPECT_FALSE(compile_intro());
    const std::string text = take_output();
    EXPECT_NE(text.find("Too many SlideShow messages (2031 max) at line 205 in file \"text/intro_s9.txt\"!\nAborting!\n"),
              std::string::npos) << text;
    EXPECT_EQ(window.at(0x40000, 0x20000), Bytes(0x20000, 0xEE));
}

// Scripts are compiled in order and the first failure ends the run, so script 4's missing mark
// stays unreported while script 3 is broken. Scripts finished before the failure keep their group
// count, here 3, even though none of their data reaches the window.
TEST_F(SlideShow, IntroStopsAtTheFirstFailingScript) {
    write(intro(3), utf8("1 {A}"));
    write(intro(4), "no mark");
    EXPECT_FALSE(compile_intro());
    EXPECT_EQ(take_output(), processing(0, 0, 0, 0) + processing(1, 0, 0, 0) + processing(2, 0, 0, 0) +
                                 "Unexpected EOF in the middle of message text at line 1 in file \"text/intro_s3.txt\"!\nAborting!\n");
    EXPECT_EQ(run.nTextStringGroups, 3);
    // With script 3 repaired the run gets as far as script 4, which fails first for its missing
    // mark and then for not existing.
    write(intro(3), kBom);
    EXPECT_FALSE(compile_intro());
    EXPECT_NE(take_output().find("SlideShow file \"text/intro_s4.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"),
              std::string::npos);
    std::filesystem::remove(m_dir.path() / intro(4));
    EXPECT_FALSE(compile_intro());
    EXPECT_NE(take_output().find("Unavble to open SlideShow file \"text/intro_s4.txt\"!\nAborting!\n"), std::string::npos);
    EXPECT_EQ(window.at(0x40000, 0x20000), Bytes(0x20000, 0xEE));
    EXPECT_EQ(run.slideshow.pSlideShowBuffer, nullptr);
}

// The message appears without a progress line before it, so the buffer is obtained before a script
// is compiled.
TEST_F(SlideShow, BufferThatCannotBeAllocated) {
    TextAllocationFailure failing;
    EXPECT_FALSE(compile_intro());
    EXPECT_EQ(take_output(), "Could not allocate g_pSlideShowBuffer!\nAborting!\n");
    EXPECT_FALSE(read_ipl_slideshow(run, ipl.span()));
    EXPECT_EQ(take_output(), "Could not allocate g_pSlideShowBuffer!\nAborting!\n");
}

TEST_F(SlideShow, DestinationsThatAreTooSmall) {
    // One byte short of 512 is enough for a refusal, whatever the size of the script.
    GuardedBuffer small(kIplSlideShowSize - 1);
    EXPECT_FALSE(read_ipl_slideshow(run, small.span()));
    EXPECT_EQ(take_output(), "No room for the IPL SlideShow (512 bytes)!\nAborting!\n");
    EXPECT_TRUE(small.intact());

    Bytes original(0x1000, 0), hackable(0x1000, 0xEE);
    // This window begins exactly at the destination but holds 0x1000 bytes of it, so the start
    // address alone passing is not enough.
    const WindowPtrs short_window{original.data(), hackable.data(), 0x40000, 0x1000};
    EXPECT_FALSE(read_intro_slideshow(run, patch_handler(0, 0, 0, read_intro_slideshow), short_window));
    const std::string text = take_output();
    EXPECT_NE(text.find("read_intro_slideshow - The patch at 0x00040000 lies outside its window!\nAborting!\n"),
              std::string::npos) << text;
    EXPECT_EQ(hackable, Bytes(0x1000, 0xEE));
}

TEST_F(SlideShow, ScriptWithoutTablesIsRefused) {
    // No buffer set up: the compile refuses rather than writing through null cursors.
    write(intro(1), utf8("1 {A} 0"));
    EXPECT_FALSE(read_slideshow_file(run, "text/intro_s1.txt", false));
    EXPECT_EQ(take_output(), "No room in the SlideShow tables for file \"text/intro_s1.txt\"!\nAborting!\n");
}

// The IPL area holds 448 bytes of message data, and every count of messages can fill them: a
// line is accepted while its source length plus 3 bytes remain, so only kern escapes (2 source
// bytes, 1 stored) in the last line leave bytes unused, one per escape.
TEST_F(SlideShow, IplMessageDataReaches448BytesLessTheLastLinesKernEscapes) {
    for (const int messages : {1, 2, 3, 11}) {
        for (const int escapes : {0, 1, 3}) {
            SCOPED_TRACE(std::to_string(messages) + " messages, " + std::to_string(escapes) + " escapes");
            // messages - 1 messages of 5 bytes, then one of 5 bytes plus its line (text + 2).
            std::string head;
            for (int i = 1; i < messages; ++i) head += "1 {N} 0\n";
            // Stays -1 if not even the shortest line compiles, which then fails the comparison
            // below.
            int most = -1;
            // Grows the line by one source byte at a time until it is refused. With one message
            // and no escapes, 4 bytes precede the line, so 448 - 4 - 3 = 441 source bytes are the
            // most accepted, and 5 + 441 + 2 = 448. The bound of 460 lies beyond that, so the loop
            // ends by the refusal.
            for (int source = 2 * escapes; source < 460; ++source) {
                std::string line(static_cast<std::size_t>(source - 2 * escapes), 'x');
                for (int i = 0; i < escapes; ++i) line += "|1";
                ipl = GuardedBuffer(kIplSlideShowSize);
                if (!compile_ipl(utf8(head + "1 {N} {" + line + "} 1 0\n"))) break;
                most = 5 * messages + (source - escapes) + 2;
            }
            (void)take_output();
            EXPECT_EQ(most, 448 - escapes);
        }
    }
}

}  // namespace
}  // namespace talv::test
