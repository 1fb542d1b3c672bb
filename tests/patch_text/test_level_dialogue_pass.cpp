// patch_level_dialogue for one row at a time, with real script files in a scratch folder.
#include <gtest/gtest.h>

#include <string>

#include "common/byte_order.h"
#include "common/output.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "patch/text/level_dialogue.h"
#include "tests/patch_text/level_dialogue_fixture.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::Bytes;
using test::FakeSection;

// A script of `count` messages without lines: 6 bytes each (5 header bytes and the end 0).
std::string script_of(int count) {
    std::string text = "\xEF\xBB\xBF; invented stand-in dialogue\n";
    for (int i = 0; i < count; ++i) text += "{Nobody} 1 2 3 0\n0\n";
    return text;
}

std::uint32_t read_u32(const Bytes& b, std::size_t at) { return get_le32(b.data() + at); }

class LevelDialoguePass : public ::testing::Test {
protected:
    PatchRun run;

    void write_script(const char* path, int count) {
        test::write_file(dir.path() / path, script_of(count));
    }
    // The original section as the pass expects it, level list site included.
    FakeSection section_for(int row) {
        FakeSection s;
        test::plant_font_code(s, aLevel12x12FontCode[row]);
        s.put_orig(0x2976A, {0x10, 0x00});  // aLevel0Patches
        s.put_orig(0x29752, {0x10, 0x00});  // aLevel7Patches
        s.put_orig(0x297B6, {0x10, 0x00});  // aLevel14Patches
        return s;
    }
    bool run_row(int row, FakeSection& s) {
        test::ScopedCurrentDir cwd(dir.path());
        return patch_level_dialogue(run, row, aLevel12x12FontCode[row].section, s.ptrs());
    }

    test::TempDir dir;
    OutputCapture output;
};

TEST_F(LevelDialoguePass, RowZeroIsHookedCompiledAndGetsItsLevelList) {
    write_script("text/script_a1.txt", 7);
    FakeSection s = section_for(0);
    ASSERT_TRUE(run_row(0, s)) << output.text();
    EXPECT_EQ(output.text(),
              "Processing \"text/script_a1.txt\" ... space for  308 bytes, using   42 bytes.\n");
    EXPECT_EQ(s.hack_bytes(0x14224, 4), (Bytes{0xFF, 0xAB, 0xE8, 0x6F}));
    EXPECT_EQ(s.hack_bytes(0x2976A, 2), (Bytes{0x18, 0x00}));  // ISO 0x126C376A on the disc
    EXPECT_EQ(run.nProcessorInstructions, 30 + 1);
    EXPECT_EQ(run.nTextStringGroups, 1);
    // Pointer table at 0xCB0C0, messages right after it, 'J' filler to the end of the space.
    const Bytes table = s.hack_bytes(0xCB0C0, 4);
    EXPECT_EQ(read_u32(table, 0), 0xCB0C0u + 7 * 4);
    EXPECT_EQ(s.hackable[0xCB0C0 + 28 + 308 - 1], 0x4A);
    // Bytes of the code area that no option touches are the original's.
    EXPECT_EQ(s.hack_bytes(0x14224 + 0x2000, 0x100), s.orig_bytes(0x14224 + 0x2000, 0x100));
}

TEST_F(LevelDialoguePass, AScriptThatFailsLeavesTheCodePatchedAndTheScriptAreaOriginal) {
    write_script("text/script_a3.txt", 10);  // row 9 expects 11
    FakeSection s = section_for(9);
    const ScriptLocation& script = aLevelScriptLocations[9];
    EXPECT_FALSE(run_row(9, s));
    EXPECT_EQ(output.text(),
              "Found 10 messages in file \"text/script_a3.txt\" (expected 11)!\nAborting!\n");
    EXPECT_TRUE(s.hack_bytes(script.table_address, kScriptAreaRestore) ==
                s.orig_bytes(script.table_address, kScriptAreaRestore));
    const std::uint32_t p = aLevel12x12FontCode[9].print_speech;
    EXPECT_EQ(s.hack_bytes(p, 4), (Bytes{0xFF, 0xAB, 0x44, 0x6E}));  // jr 0xB20C from 0x143C8
    EXPECT_EQ(s.hack_half(p + 0x0AB2), 0x41E3);
    EXPECT_EQ(run.nProcessorInstructions, 30);
    EXPECT_EQ(run.nTextStringGroups, 0);
    // Just past the restored area the hackable view keeps what it held.
    EXPECT_EQ(s.hackable[script.table_address + kScriptAreaRestore], 0xEE);
}

TEST_F(LevelDialoguePass, ALevelListMismatchKeepsTheCompiledScript) {
    write_script("text/script_a1.txt", 7);
    FakeSection s = section_for(7);
    s.put_orig(0x29752, {0x11, 0x00});
    EXPECT_FALSE(run_row(7, s));
    // Row 7 is a second variant: no "Processing" line.
    EXPECT_EQ(output.text(), "patch_2byte_literal - The patch at 0x00029752 doesn't match!\nAborting!\n");
    EXPECT_EQ(read_u32(s.hack_bytes(0xCB0A4, 4), 0), 0xCB0A4u + 7 * 4);
    EXPECT_EQ(s.hack_bytes(0x29752, 2), s.orig_bytes(0x29752, 2));
    EXPECT_EQ(run.nTextStringGroups, 1);
    EXPECT_EQ(run.nProcessorInstructions, 30);
}

TEST_F(LevelDialoguePass, ASecondRunOverThePatchedSectionGivesTheSameBytes) {
    write_script("text/script_a2.txt", 8);
    FakeSection s = section_for(1);
    ASSERT_TRUE(run_row(1, s)) << output.text();
    const Bytes once = s.hackable;
    ASSERT_TRUE(run_row(1, s)) << output.text();
    EXPECT_TRUE(s.hackable == once);
}

TEST_F(LevelDialoguePass, AllTwentyEightRowsAddTheStatedCounters) {
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        write_script(aLevelScriptLocations[row].script_file,
                     static_cast<int>(aLevelScriptLocations[row].message_count));
    }
    struct Case {
        std::uint8_t hrm, dbc4;
        int instructions;
    };
    // 30 halfwords in each of 28 sections and the three level lists; 28 more per option.
    const Case cases[] = {{0, 0, 840 + 3}, {1, 0, 840 + 28 + 3}, {1, 1, 840 + 56 + 3}};
    for (const Case& c : cases) {
        run = PatchRun{};
        run.options.bHrm = c.hrm;
        run.options.bDbc4 = c.dbc4;
        output.take();
        for (int row = 0; row < kLevelDialogueRows; ++row) {
            FakeSection s = section_for(row);
            ASSERT_TRUE(run_row(row, s)) << row << ": " << output.text();
        }
        EXPECT_EQ(run.nProcessorInstructions, c.instructions);
        EXPECT_EQ(run.nTextStringGroups, 28);
        // One "Processing" line per script file: the second and third variants are quiet.
        int lines = 0;
        for (std::size_t at = 0; (at = output.text().find("Processing", at)) != std::string::npos; ++at) {
            ++lines;
        }
        EXPECT_EQ(lines, 14);
    }
}

}  // namespace
}  // namespace talv
