/*
 * Compiles weapon description lists and checks the fixed-size records they produce. A list must
 * hold exactly 40 strings, and each goes into a 19-byte record whose first 18 bytes are text
 * padded with blanks, while the last byte is left as it was. Records are written straight into the
 * destination as the strings are read, so a failed compile leaves the earlier ones behind. The
 * last test goes through the patch handler, which compares the original bytes before it reads the
 * list.
 */
#include <string>

#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/text/weapon_strings.h"
#include "text_fixture.h"

namespace talv::test {
namespace {

constexpr char kList[] = "text/weapon-strings-anime.txt";

// n strings "W0".."W<n-1>", several to a line, with comments and blank lines between.
std::string weapon_list(int n) {
    std::string text = "; weapon descriptions\n\n";
    // Each third string ends its line with a comment and a blank line, so n = 40 gives 13 full
    // groups and one string left over.
    for (int i = 0; i < n; ++i) {
        text += "{W" + std::to_string(i) + "}";
        text += (i % 3 == 2) ? "  ; three a line\n\n" : " ";
    }
    return text;
}

class WeaponStrings : public TextTest {
protected:
    // Takes the whole file content, so a caller that leaves out utf8() gets a file without the
    // mark.
    bool compile(const std::string& content) {
        write(kList, content);
        return read_weapon_str_file(run, kList, list.span());
    }
    GuardedBuffer list{kWeaponListSize};
};

TEST_F(WeaponStrings, FortyStringsFillFortyRecords) {
    // 38 short strings plus an empty one and one of the full 18 bytes make the 40 records, with
    // both length limits in the last two.
    std::string text = weapon_list(38) + "{}\n{" + std::string(18, 'Z') + "}\n";
    ASSERT_TRUE(compile(utf8(crlf(text))));
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(run.nTextStringGroups, 1);
    EXPECT_TRUE(list.intact());
    EXPECT_EQ(list.bytes(0, 19), bytes_of("W0                \xEE"));
    // Record n starts at 19 * n, so W37 is at byte 703.
    EXPECT_EQ(list.bytes(19 * 37, 19), bytes_of("W37               \xEE"));
    EXPECT_EQ(list.bytes(19 * 38, 19), bytes_of("                  \xEE"));  // empty string
    EXPECT_EQ(list.bytes(19 * 39, 19), bytes_of(std::string(18, 'Z') + "\xEE"));
    // Byte 18 keeps its old value in each record, including the one whose text fills all 18 bytes
    // before it.
    for (std::size_t n = 0; n < kWeaponRecords; ++n) {
        EXPECT_EQ(list.bytes(19 * n + 18, 1), Bytes{0xEE}) << "byte 18 of record " << n;
    }
}

TEST_F(WeaponStrings, FailureMessages) {
    struct Case {
        const char* name;
        std::string content;  // after the mark
        std::string output;
        // Counts a record that was blanked for the failing string, so "19 bytes" has 2: A and the
        // refused one. A wrong token kind touches no further record, and a 41st string is counted
        // in the message but not stored.
        std::size_t records_written;  // records touched before the failure
    };
    const std::string at = " in file \"text/weapon-strings-anime.txt\"!\nAborting!\n";
    const Case cases[] = {
        {"a number", "{A}\n{B} 7", "Expected a string (weapon description) at line 2" + at, 2},
        {"a 41st string", weapon_list(41),
         "Found 41 messages in file \"text/weapon-strings-anime.txt\" (expected 40)!\nAborting!\n", 40},
        {"39 strings", weapon_list(39),
         "Found 39 messages in file \"text/weapon-strings-anime.txt\" (expected 40)!\nAborting!\n", 39},
        {"19 bytes", "{A}\n\n{" + std::string(19, 'x') + "}",
         "Weapon description too long (18 char max) at line 3" + at, 2},
        {"non-ASCII", "{Gun}\n{Ca\xC3\xB1on}", "Found Shift-JIS instead of ASCII at line 2" + at, 2},
        {"tokenizer error", "{A} x",
         "Unexpected character 'x' at line 1 in script file \"text/weapon-strings-anime.txt\"!\nAborting!\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = GuardedBuffer(kWeaponListSize);
        run = PatchRun{};
        EXPECT_FALSE(compile(utf8(c.content)));
        EXPECT_EQ(take_output(), c.output);
        EXPECT_EQ(run.nTextStringGroups, 0);
        EXPECT_TRUE(list.intact());
        const std::size_t end = 19 * c.records_written;
        // From the first untouched record on, the fill must be whole. With 40 records the range is
        // empty and the check passes trivially.
        EXPECT_EQ(list.bytes(end, kWeaponListSize - end), Bytes(kWeaponListSize - end, 0xEE));
    }
}

// Shows the order of work on one record: it is blanked, then the length is checked, then bytes are
// copied until one is not ASCII. The second string therefore leaves "Ca" before its third byte
// fails, while the 19-byte one leaves 18 blanks, even over the "Ca" from the compile before.
TEST_F(WeaponStrings, FailedRecordIsAlreadyBlankedOrPartlyCopied) {
    EXPECT_FALSE(compile(utf8("{A} {Ca\xC3\xB1on}")));
    EXPECT_EQ(list.bytes(19, 18), bytes_of("Ca                "));
    EXPECT_FALSE(compile(utf8("{A} {" + std::string(19, 'x') + "}")));
    EXPECT_EQ(list.bytes(19, 18), Bytes(18, ' '));
    take_output();
}

TEST_F(WeaponStrings, LoadingMessagesAndShortDestination) {
    EXPECT_FALSE(read_weapon_str_file(run, "text/none.txt", list.span()));
    EXPECT_EQ(take_output(), "Unable to open weapon string file \"text/none.txt\"!\nAborting!\n");
    // The list is complete but lacks the mark, so the encoding is what gets refused.
    EXPECT_FALSE(compile(weapon_list(40)));
    EXPECT_EQ(take_output(),
              "Script file \"text/weapon-strings-anime.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n");
    write(kList, utf8(weapon_list(40)));
    // One byte less than 40 * 19 = 760. Nothing is written, not even the records that would fit.
    EXPECT_FALSE(read_weapon_str_file(run, kList, list.span().first(759)));
    EXPECT_EQ(take_output(),
              "No room for the weapon strings of file \"text/weapon-strings-anime.txt\" (760 bytes)!\nAborting!\n");
    EXPECT_TRUE(list.intact());
    EXPECT_EQ(list.bytes(0, kWeaponListSize), Bytes(kWeaponListSize, 0xEE));
}

// RAM-form window: RAM 0x10000 is byte 0.
struct RamWindow {
    // Original is zeroed and hackable filled with 0xEE, so the handler's check and its output can
    // be told apart.
    explicit RamWindow(std::size_t size) : original(size, 0), hackable(size, 0xEE) {}
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0x10000, original.size()}; }
    Bytes original, hackable;
};

TEST_F(WeaponStrings, HandlerChecksTheOriginalThenReadsTheAnimeList) {
    write(kList, utf8(weapon_list(40)));
    RamWindow window(0x1000);
    // RAM 0x10100 is byte 0x100 of the window. These two bytes must equal the pair in the record,
    // or the handler refuses to write.
    window.original[0x100] = 0x92;
    window.original[0x101] = 0xC7;
    const PatchRecord record = patch_handler(0x10100, 0x92, 0xC7, read_weapon_str_anime);
    ASSERT_TRUE(read_weapon_str_anime(run, record, window.ptrs()));
    EXPECT_EQ(Bytes(window.hackable.begin() + 0x100, window.hackable.begin() + 0x102), bytes_of("W0"));
    // The list covers 760 bytes from 0x100; the bytes just behind and just before it must keep the
    // fill.
    EXPECT_EQ(window.hackable[0x100 + 760], 0xEE);
    EXPECT_EQ(window.hackable[0xFF], 0xEE);
    EXPECT_EQ(run.nTextStringGroups, 1);

    window.original[0x101] = 0xC8;
    EXPECT_FALSE(read_weapon_str_anime(run, record, window.ptrs()));
    EXPECT_EQ(take_output(), "read_weapon_str_anime - The patch at 0x00010100 doesn't match!\nAborting!\n");

    // Starts 759 bytes before the end of the window, one too few: 0x11000 - 759 = 0x10D09. The
    // record expects zeros, which the original holds there, so a mismatch is not the cause of the
    // refusal.
    const PatchRecord near_end = patch_handler(0x10000 + 0x1000 - 759, 0, 0, read_weapon_str_anime);
    EXPECT_FALSE(read_weapon_str_anime(run, near_end, window.ptrs()));
    EXPECT_EQ(take_output(),
              "read_weapon_str_anime - The patch at 0x00010d09 lies outside its window!\nAborting!\n");
    // The two refused calls add nothing to the count from the first one.
    EXPECT_EQ(run.nTextStringGroups, 1);
}

}  // namespace
}  // namespace talv::test
