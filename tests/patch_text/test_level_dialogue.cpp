/*
 * Checks the level dialogue patching in three stages: the per-row tables, the speech options
 * written into a section, and the font code check with the PrintSpeech hook. A row number ties the
 * tables together, giving the section, the place of PrintSpeech and the script for one level
 * section. The later tests build a FakeSection, plant code in its original or hackable bytes, call
 * one patch function and compare bytes, counters and captured messages. Which buffer is planted
 * matters, as the font check reads the original and the hook reads the hackable view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/output.h"
#include "patch/driver/v810.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "patch/text/level_dialogue.h"
#include "tests/patch_text/level_dialogue_fixture.h"

namespace talv {
namespace {

using test::Bytes;
using test::FakeSection;

// The font and script tables are parallel arrays, so a row inserted in one must be inserted at the
// same index in the other. Both end in a row with section 0, for which level_dialogue_key also
// returns 0.
TEST(LevelDialogueTables, TwentyEightRowsWithTheSameKeysRowForRow) {
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        SCOPED_TRACE(row);
        const Level12x12FontCode& font = aLevel12x12FontCode[row];
        const ScriptLocation& script = aLevelScriptLocations[row];
        EXPECT_NE(font.section, 0u);
        EXPECT_EQ(script.section, font.section);
        EXPECT_EQ(level_dialogue_key(row), font.section);
        EXPECT_EQ(script.table_iso, script.section + script.table_address);
        // The two bytes compared at P+0x814 are the last of the font code, so its exclusive end is
        // P+0x816.
        EXPECT_EQ(font.code_end, font.print_speech + 0x816);
        EXPECT_EQ(font.section % kSectorSize, 0u);
    }
    EXPECT_EQ(aLevel12x12FontCode[kLevelDialogueRows].section, 0u);
    EXPECT_EQ(aLevelScriptLocations[kLevelDialogueRows].section, 0u);
    EXPECT_EQ(aLevelScriptLocations[kLevelDialogueRows].script_file, nullptr);
    EXPECT_EQ(level_dialogue_key(kLevelDialogueRows), 0u);
}

// Rows 0 to 20 are seven levels in three variants, row = level + 7 * variant, and rows 21 to 27
// hold the script_s files. Level index 2 in variant 1, for example, is row 9 and uses script_a3.
// Only variant 0 is verbose, so a shared script is reported once.
TEST(LevelDialogueTables, VariantsShareTheirLevelsScriptAndPrintItOnce) {
    for (int level = 0; level < 7; ++level) {
        const std::string a = "text/script_a" + std::to_string(level + 1) + ".txt";
        const std::string s = "text/script_s" + std::to_string(level + 1) + ".txt";
        for (int variant = 0; variant < 3; ++variant) {
            const int row = level + 7 * variant;
            SCOPED_TRACE(row);
            const ScriptLocation& script = aLevelScriptLocations[row];
            EXPECT_EQ(std::string(script.script_file), a);
            EXPECT_EQ(script.verbose, variant == 0 ? 1 : 0);
            // One script compiles for all three, so they must agree on its size.
            EXPECT_EQ(script.message_count, aLevelScriptLocations[level].message_count);
            EXPECT_EQ(script.space, aLevelScriptLocations[level].space);
            EXPECT_EQ(aLevel12x12FontCode[row].print_speech,
                      aLevel12x12FontCode[level].print_speech);
        }
        EXPECT_EQ(std::string(aLevelScriptLocations[21 + level].script_file), s);
        EXPECT_EQ(aLevelScriptLocations[21 + level].verbose, 1);
    }
}

TEST(LevelDialogueTables, EveryAreaTheRowTouchesLiesInItsWindow) {
    // The restore covers the whole script area of every row; the largest is row 27's.
    std::uint32_t largest = 0;
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        const ScriptLocation& script = aLevelScriptLocations[row];
        // The script area is a table of 4 bytes per message followed by the text space; for the
        // largest row that is 4 * 22 + 1768 = 1856 bytes.
        largest = std::max(largest, 4 * script.message_count + script.space);
    }
    EXPECT_EQ(largest, 4u * 22 + 1768);
    EXPECT_LE(largest, kScriptAreaRestore);

    for (std::uint32_t granularity : {0x1000u, 0x10000u}) {
        for (int row = 0; row < kLevelDialogueRows; ++row) {
            SCOPED_TRACE(row);
            // For section 0x1269A000 of row 0, m is 0xA000 at granularity 0x10000, so the mapped
            // end is 0x110000 - 0xA000 = 0x106000; at granularity 0x1000, m is 0 and the end is
            // 0x101000.
            const std::uint32_t m = aLevel12x12FontCode[row].section % granularity;
            // Section offsets from -m up to G + 0x100000 - m are mapped.
            const std::uint64_t end = std::uint64_t{granularity} + 0x100000 - m;
            EXPECT_LE(aLevel12x12FontCode[row].print_speech + std::uint64_t{kCodeAreaSize}, end);
            EXPECT_LE(aLevelScriptLocations[row].table_address + std::uint64_t{kScriptAreaRestore},
                      end);
        }
    }
    const PatchRecord* aLists[] = {aLevel0Patches, aLevel7Patches, aLevel14Patches};
    // The rows of the first level in each of the three variants, in the same order as the lists.
    const int aRows[] = {0, 7, 14};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(aLists[i][0].ram_offset, 0u);
        EXPECT_EQ(aLists[i][1].ram_offset, 0u);  // one record each
        EXPECT_EQ(aLists[i][0].kind(), kPatch2ByteLiteral);
        // Inside the code area refreshed before the list is applied.
        const std::uint32_t p = aLevel12x12FontCode[aRows[i]].print_speech;
        EXPECT_GE(aLists[i][0].ram_offset, p);
        // A two-byte literal must lie wholly inside the area, hence the + 2.
        EXPECT_LE(aLists[i][0].ram_offset + 2, p + kCodeAreaSize);
    }
}

// Offset 0 ends a table, so PrintSpeech's very first halfword cannot be patched through one; the
// hook at the entry is a step of its own.
int speech_entries(const SpeechPatch* patches) {
    int n = 0;
    while (patches[n].offset != 0) ++n;
    return n;
}

// The counts here are the base for the instruction totals in the option tests below.
TEST(LevelDialogueTables, OptionTablesHoldThirtyAndOneAndOneHalfwords) {
    EXPECT_EQ(speech_entries(aPrintSpeechPatches), 30);
    EXPECT_EQ(speech_entries(aPrintSpeechHrmPatches), 1);
    EXPECT_EQ(speech_entries(aPrintSpeechDbc4Patches), 1);
    for (const SpeechPatch* p = aPrintSpeechPatches; p->offset != 0; ++p) {
        EXPECT_EQ(p->offset % 2, 0u) << std::hex << p->offset;  // V810 halfwords
        // Keeps every entry within the 0x1000 bytes that the option test compares byte by byte;
        // the last even offset, 0xFFE, still ends inside.
        EXPECT_LT(p->offset, 0x1000u) << std::hex << p->offset;
        EXPECT_EQ(p->value >> 16, 0u);
    }
}

class SpeechOptions : public ::testing::Test {
protected:
    PatchRun run;
    OutputCapture output;
};

// Runs the four option combinations and compares each result with a section patched without
// options. Either option adds one instruction to the thirty, so both together give 32.
TEST_F(SpeechOptions, GlyphDelayAndRepeatFollowTheOptions) {
    constexpr std::uint32_t p = 0x14224;
    struct Case {
        std::uint8_t hrm, dbc4;
        std::uint16_t delay;
        int instructions;
    };
    const Case cases[] = {{0, 0, 0x41E3, 30}, {0, 1, 0x41E4, 31}, {1, 0, 0x41E3, 31},
                          {1, 1, 0x41E4, 32}};
    // The baseline relies on a new PatchRun having both options off. What it adds to the counter
    // is dropped when each case resets run.
    FakeSection plain;
    ASSERT_TRUE(patch_speech_options(run, plain.ptrs(), p));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.hrm} << int{c.dbc4});
        run = PatchRun{};
        run.options.bHrm = c.hrm;
        run.options.bDbc4 = c.dbc4;
        FakeSection section;
        EXPECT_TRUE(patch_speech_options(run, section.ptrs(), p));
        // The thirty common entries leave 0x41E3 here, so the "-dbc4" entry has to be written
        // after them for 0x41E4 to stay.
        EXPECT_EQ(section.hack_half(p + 0x0AB2), c.delay);
        EXPECT_EQ(run.nProcessorInstructions, c.instructions);
        // "-hrm" changes P+0x0B9A and nothing else; "-dbc4" only the glyph delay.
        for (std::uint32_t at = p; at < p + 0x1000; ++at) {
            const bool hrm_site = c.hrm && (at == p + 0x0B9A || at == p + 0x0B9B);
            // One byte only: 0x41E3 and 0x41E4 differ in the low byte, which is stored first, and
            // share the high byte at P+0x0AB3.
            const bool delay_site = c.dbc4 && at == p + 0x0AB2;
            if (hrm_site || delay_site) {
                EXPECT_NE(section.hackable[at], plain.hackable[at]) << std::hex << at;
            } else {
                EXPECT_EQ(section.hackable[at], plain.hackable[at]) << std::hex << at;
            }
        }
        if (c.hrm) {
            EXPECT_EQ(section.hack_half(p + 0x0B9A), 0x4F88);
        }
    }
    EXPECT_EQ(output.text(), "");
}

// The counter runs on over all rows: 28 * 30 = 840, and with both options 28 more for each, 896 in
// all.
TEST_F(SpeechOptions, TwentyEightSectionsAddEightHundredForty) {
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        FakeSection section;
        EXPECT_TRUE(patch_speech_options(run, section.ptrs(), aLevel12x12FontCode[row].print_speech));
    }
    EXPECT_EQ(run.nProcessorInstructions, 840);
    // Clears the counter and the options together, so the options must be set after it.
    run = PatchRun{};
    run.options.bHrm = 1;
    run.options.bDbc4 = 1;
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        FakeSection section;
        EXPECT_TRUE(patch_speech_options(run, section.ptrs(), aLevel12x12FontCode[row].print_speech));
    }
    EXPECT_EQ(run.nProcessorInstructions, 840 + 28 + 28);
}

// Row 0's font code as worked out by hand: PrintSpeech at 0x14224, the font call at 0x14A08
// reaching 0x2DEC4 (displacement 0x194BC), the pair loading 0x000F0000 + sext(0xB784).
void plant_row0_by_hand(FakeSection& s) {
    // Written as plain bytes instead of through the encoder and the table row, so a mistake shared
    // by those two would still show. The high immediate is 0x000F and not 0x000E because the low
    // one is sign-extended: 0x000F0000 - 0x487C = 0x000EB784.
    constexpr std::uint32_t p = 0x14224;
    s.put_orig(p, {0x63, 0xA4, 0xD0, 0xFF});          // PrintSpeech's entry
    s.put_orig(p + 0x814, {0x1F, 0x18});              // end of the font code
    s.put_orig(p + 0x7E4, {0x01, 0xAC, 0xBC, 0x94});  // jal +0x194BC, high halfword first
    s.put_orig(p + 0x7CC, {0x0F, 0x00});              // high immediate 0x000F
    s.put_orig(p + 0x7D0, {0x84, 0xB7});              // low immediate 0xB784, negative
}

class FontCode : public ::testing::Test {
protected:
    PatchRun run;
    OutputCapture output;
};

TEST_F(FontCode, RowZeroAsWorkedOutPasses) {
    FakeSection s;
    plant_row0_by_hand(s);
    EXPECT_TRUE(check_12x12_font_code(s.ptrs(), 0x14224, aLevel12x12FontCode[0]));
    EXPECT_EQ(output.text(), "");
}

// Covers the other rows with code built from their own table values, so it shows that check and
// encoding agree, while the hand-written bytes of row 0 anchor both.
TEST_F(FontCode, EveryRowPassesOverItsPlantedCode) {
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        FakeSection s;
        test::plant_font_code(s, aLevel12x12FontCode[row]);
        EXPECT_TRUE(check_12x12_font_code(s.ptrs(), aLevel12x12FontCode[row].print_speech,
                                          aLevel12x12FontCode[row]))
            << row;
    }
    EXPECT_EQ(output.text(), "");
}

// Changes one byte at a time. The entry and the end of the code give the ID message; the call and
// the two immediates give the parameter message.
TEST_F(FontCode, EachDifferenceHasItsMessage) {
    constexpr std::uint32_t p = 0x14224;
    const std::string id = "Font 12x12 code ID check failed in section 0x1269a000!\n";
    const std::string param = "Font 12x12 parameter data check failed in section 0x1269a000!\n";
    struct Case {
        std::uint32_t at;
        std::uint8_t byte;
        std::string message;
    };
    // Changing BC to BE at P+0x7E6 moves the call's target by one halfword, and 03 at P+0x7E4
    // changes the upper displacement bits. At P+0x7D1, 37 makes the low immediate positive,
    // 0x3784.
    const Case cases[] = {
        {p + 0, 0x62, id},        {p + 3, 0xFE, id},          {p + 0x814, 0x1E, id},
        {p + 0x815, 0x19, id},    {p + 0x7E6, 0xBE, param},   {p + 0x7E4, 0x03, param},
        {p + 0x7CC, 0x0E, param}, {p + 0x7D1, 0x37, param},   {p + 0x7D0, 0x86, param},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.at);
        FakeSection s;
        plant_row0_by_hand(s);
        s.original[c.at] = c.byte;
        EXPECT_FALSE(check_12x12_font_code(s.ptrs(), p, aLevel12x12FontCode[0]));
        // take() also empties the capture, so each case is compared with its own message alone.
        EXPECT_EQ(output.take(), c.message);
    }
}

// The written word is 0xABFF6FE8, a jr with displacement -0x9018, which leads from 0x14224 to
// 0xB20C.
TEST_F(FontCode, ThePrintSpeechHookOfRowZero) {
    FakeSection s;
    // The hook compares the hackable bytes, so the code has to be in that view before
    // patch_print_speech is called.
    s.put_hack(0x14224, {0x63, 0xA4, 0xD0, 0xFF});
    EXPECT_TRUE(patch_print_speech(s.ptrs(), 0x14224));
    EXPECT_EQ(s.hack_bytes(0x14224, 4), (Bytes{0xFF, 0xAB, 0xE8, 0x6F}));
    EXPECT_EQ(run.nProcessorInstructions, 0);  // the hook adds nothing to the counters
    EXPECT_EQ(output.text(), "");
}

// Only the last of the four entry bytes differs, which is enough for a refusal, and the site keeps
// what it held.
TEST_F(FontCode, AHookSiteWithOtherBytesIsRefused) {
    FakeSection s;
    s.put_hack(0x14224, {0x63, 0xA4, 0xD0, 0xFE});
    EXPECT_FALSE(patch_print_speech(s.ptrs(), 0x14224));
    EXPECT_EQ(output.text(), "The \"PrintSpeech\" code isn't where it should be!\nAborting!\n");
    EXPECT_EQ(s.hack_bytes(0x14224, 4), (Bytes{0x63, 0xA4, 0xD0, 0xFE}));
}

// Goes through patch_level_dialogue as a whole: both font checks must come before its first write,
// or a refused section would be left half patched.
TEST_F(FontCode, AFailedCheckLeavesTheSectionUntouched) {
    const Level12x12FontCode& row3 = aLevel12x12FontCode[3];
    struct Case {
        std::uint32_t at;
        std::string message;
    };
    const Case cases[] = {
        {row3.print_speech + 1, "Font 12x12 code ID check failed in section 0x1279a000!\n"},
        {row3.print_speech + 0x7E7,
         "Font 12x12 parameter data check failed in section 0x1279a000!\n"},
    };
    for (const Case& c : cases) {
        run = PatchRun{};
        FakeSection s;
        test::plant_font_code(s, row3);
        // Flipping a bit always gives a different byte, whatever the row has planted there.
        s.original[c.at] ^= 0x01;
        const Bytes before = s.hackable;
        EXPECT_FALSE(patch_level_dialogue(run, 3, row3.section, s.ptrs()));
        EXPECT_EQ(output.take(), c.message);
        EXPECT_TRUE(s.hackable == before);
        EXPECT_EQ(run.nProcessorInstructions, 0);
    }
}

TEST_F(FontCode, AWindowTooShortForTheCodeAreaIsRefusedBeforeAnyWrite) {
    // The font code fits, the 0x20000 bytes of the code area do not.
    FakeSection s(0x14224 + 0x1000);
    // The planted code ends at 0x14A3A, inside the window of 0x15224 bytes, while the code area
    // would need 0x34224. The font check can therefore pass and the refusal comes from the size.
    test::plant_font_code(s, aLevel12x12FontCode[0]);
    const Bytes before = s.hackable;
    EXPECT_FALSE(patch_level_dialogue(run, 0, aLevel12x12FontCode[0].section, s.ptrs()));
    EXPECT_EQ(output.text(), "The \"PrintSpeech\" code isn't where it should be!\nAborting!\n");
    EXPECT_TRUE(s.hackable == before);

    // Too short even for the font code: the check cannot find it.
    FakeSection tiny(0x14224 + 0x10);
    // Drops the message of the first half. This window ends at 0x14234, well before the
    // end-of-code bytes at 0x14A38.
    output.take();
    EXPECT_FALSE(check_12x12_font_code(tiny.ptrs(), 0x14224, aLevel12x12FontCode[0]));
    EXPECT_EQ(output.text(), "Font 12x12 code ID check failed in section 0x1269a000!\n");
}

}  // namespace
}  // namespace talv
