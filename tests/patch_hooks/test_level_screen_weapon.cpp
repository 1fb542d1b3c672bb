// hack_weapon_screen, hack_load_dead and hack_repair_screen on buffers standing in for a level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/byte_order.h"
#include "common/output.h"
#include "level_screen_fixture.h"
#include "patch/hooks/level_screen_blocks.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::Bytes;
using test::SectionBuffers;

// Builds a list file with a UTF-8 byte order mark and 40 entries in braces, such as {Anime 1}. The
// number in each entry lets a test see which one landed in which slot.
std::string weapon_list(const std::string& flavour) {
    std::string text = "\xEF\xBB\xBF";
    for (int n = 1; n <= 40; ++n) text += "{" + flavour + " " + std::to_string(n) + "}\n";
    return text;
}

// Converting char to an unsigned byte keeps the bit pattern, so "\xEE" in a literal can stand for
// an unwritten byte whether or not char is signed.
Bytes text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Runs in a working folder holding both weapon lists.
class LevelSteps : public ::testing::Test {
protected:
    // Shared by all steps a test runs. The counters add up across calls, so tests that check
    // counts after several runs reset it first.
    PatchRun run;

    // The weapon step opens its lists by paths relative to the working folder, so the files are
    // put in place before the process moves there.
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "text");
        test::write_file(folder.path() / "text/weapon-strings-anime.txt", weapon_list("Anime"));
        test::write_file(folder.path() / "text/weapon-strings-kelmorvin.txt", weapon_list("Kelm"));
        cwd = std::make_unique<test::ScopedCurrentDir>(folder.path());
    }
    test::TempDir folder;
    // Held by pointer so that the change of folder can wait for SetUp. Members are destroyed in
    // reverse order, so this one goes before the folder it points into.
    std::unique_ptr<test::ScopedCurrentDir> cwd;
    SectionBuffers s;
    OutputCapture output;
};

// Map cells are 16 bits, low byte first, so cell n starts at byte 2 * n.
std::uint16_t cell(const Bytes& row, std::size_t n) {
    return get_le16(row.data() + 2 * n);
}

TEST_F(LevelSteps, WeaponScreenHooksPrintWeaponAndWritesMapAndList) {
    test::plant_weapon_screen(s, 0);
    const LevelWeaponScreen& w = aLevelWeaponScreen[0];
    ASSERT_TRUE(hack_weapon_screen(run, 0, w.key, s.ptrs()));
    // The halfwords are 0xABFF and 0x97DA: the jr opcode with displacement 0x3FF97DA, or -0x6826,
    // from the site to 0xB210.
    EXPECT_EQ(s.hack(w.print_weapon, 4), (Bytes{0xFF, 0xAB, 0xDA, 0x97}));  // jr 0xB210
    EXPECT_EQ(s.hack(w.map_block, 416), Bytes(aWeaponScreenMap.begin(), aWeaponScreenMap.end()));
    EXPECT_EQ(s.hack(w.weapon_button1, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(s.hack(w.weapon_button2, 2), (Bytes{0x1F, 0x18}));
    // A slot is 19 bytes, of which 18 are written: the text without its braces, padded with
    // spaces. The last byte keeps its old value. Seeing "Anime 1" here also shows that the byte
    // order mark was skipped.
    EXPECT_EQ(s.hack(w.weapon_list, 19), text_bytes("Anime 1           \xEE"));
    // The last slot starts at 39 * 19 = 741 and ends at 760, the full length of the list.
    EXPECT_EQ(s.hack(w.weapon_list + 39 * 19, 19), text_bytes("Anime 40          \xEE"));
    // One for PrintWeapon and two for the pair of WeaponButton sites.
    EXPECT_EQ(run.nProcessorInstructions, 3);
    EXPECT_EQ(run.nTextStringGroups, 3);  // map, WeaponButton, weapon list
    EXPECT_EQ(output.text(), "");
}

// Covers both ends of the special range; row 28, just past it, has to go back to the common list.
TEST_F(LevelSteps, KelmorvinRowsReadTheirOwnList) {
    for (int row = 21; row <= 27; ++row) {
        SectionBuffers fresh;
        test::plant_weapon_screen(fresh, row);
        const LevelWeaponScreen& w = aLevelWeaponScreen[row];
        ASSERT_TRUE(hack_weapon_screen(run, row, w.key, fresh.ptrs())) << row;
        EXPECT_EQ(fresh.hack(w.weapon_list, 18), text_bytes("Kelm 1            ")) << row;
    }
    SectionBuffers other;
    test::plant_weapon_screen(other, 28);
    ASSERT_TRUE(hack_weapon_screen(run, 28, aLevelWeaponScreen[28].key, other.ptrs()));
    EXPECT_EQ(other.hack(aLevelWeaponScreen[28].weapon_list, 7), text_bytes("Anime 1"));
}

TEST_F(LevelSteps, MenuLabelFollowsTheWpnChoice) {
    // Each label is exactly 14 characters including its padding, because it fills cells 1 to 14 of
    // a 16-cell row and must overwrite whatever the map holds there.
    const char* labels[] = {"WEAPON        ", "SPECIAL WEAPON", "  SUB WEAPON  ", "  SUB-WEAPON  ",
                            "  ALT WEAPON  ", " EXTRA WEAPON ", "    WEAPON    "};
    const LevelWeaponScreen& w = aLevelWeaponScreen[34];
    for (int choice = 0; choice < 7; ++choice) {
        SectionBuffers fresh;
        test::plant_weapon_screen(fresh, 34);
        run.options.nWeaponMenu = choice;
        ASSERT_TRUE(hack_weapon_screen(run, 34, w.key, fresh.ptrs()));
        // Row 7 starts at 7 * 32 = 224 bytes into the map. Cells 0 and 15 are the border and stay
        // the same for all seven choices.
        const Bytes row7 = fresh.hack(w.map_block + 7 * 32, 32);
        EXPECT_EQ(cell(row7, 0), 0x035F);
        EXPECT_EQ(cell(row7, 15), 0x033A);
        for (std::size_t n = 0; n < 14; ++n) {
            const char c = labels[choice][n];
            // A cell is normally 0x0300 plus the character code, so W (0x57) gives 0x0357. Three
            // characters differ: space and hyphen have cells of their own, and the letter O uses
            // 0x0330, the cell that the digit 0 would get.
            const int expected = c == ' ' ? 0x0340 : c == '-' ? 0x034F : c == 'O' ? 0x0330 : 0x0300 + c;
            EXPECT_EQ(cell(row7, n + 1), expected) << choice << " cell " << n + 1;
        }
        // The rows around the label are the map's own.
        EXPECT_EQ(fresh.hack(w.map_block + 6 * 32, 32),
                  Bytes(aWeaponScreenMap.begin() + 6 * 32, aWeaponScreenMap.begin() + 7 * 32));
        EXPECT_EQ(fresh.hack(w.map_block + 8 * 32, 32),
                  Bytes(aWeaponScreenMap.begin() + 8 * 32, aWeaponScreenMap.begin() + 9 * 32));
    }
}

TEST_F(LevelSteps, PrintWeaponMismatchWritesNothing) {
    test::plant_weapon_screen(s, 4);
    // Changes the instruction's operand and leaves its opcode alone, so a comparison of the opcode
    // by itself would not catch this.
    s.original[aLevelWeaponScreen[4].print_weapon + 2] = 0xEC;  // addi -20, not -28
    EXPECT_FALSE(hack_weapon_screen(run, 4, aLevelWeaponScreen[4].key, s.ptrs()));
    EXPECT_EQ(output.text(), "The \"PrintWeapon\" code isn't where it should be!\nAborting!\n");
    EXPECT_TRUE(s.hack_untouched());
    EXPECT_EQ(run.nProcessorInstructions, 0);
}

// The hook and the map are already written when the button code is checked, and they stay. Both
// button sites are compared before either is changed: with a fault planted in the second alone,
// the first still reads EE EE.
TEST_F(LevelSteps, WeaponButtonMismatchKeepsTheHookAndMap) {
    const LevelWeaponScreen& w = aLevelWeaponScreen[9];
    for (std::uint32_t site : {w.weapon_button1, w.weapon_button2}) {
        SectionBuffers fresh;
        test::plant_weapon_screen(fresh, 9);
        fresh.original[site + 1] = 0x45;
        run = PatchRun{};
        OutputCapture capture;
        EXPECT_FALSE(hack_weapon_screen(run, 9, w.key, fresh.ptrs())) << site;
        EXPECT_EQ(capture.text(), "The \"WeaponButton\" code isn't where it should be!\nAborting!\n");
        EXPECT_EQ(fresh.hack(w.print_weapon, 1), Bytes{0xFF});
        EXPECT_EQ(fresh.hack(w.map_block, 2), (Bytes{0x5B, 0x03}));
        EXPECT_EQ(fresh.hack(w.weapon_button1, 2), (Bytes{0xEE, 0xEE}));
        EXPECT_EQ(fresh.hack(w.weapon_button2, 2), (Bytes{0xEE, 0xEE}));
        EXPECT_EQ(fresh.hack(w.weapon_list, 2), (Bytes{0xEE, 0xEE}));
        EXPECT_EQ(run.nProcessorInstructions, 1);
        EXPECT_EQ(run.nTextStringGroups, 1);
    }
}

// The list is opened last, after the hook, map and button changes. The failure therefore leaves
// those in place, with the map and the button counted as two text groups. The other list still
// exists, so the step does not fall back on it.
TEST_F(LevelSteps, MissingWeaponListFailsWithTheReadersMessage) {
    std::filesystem::remove(folder.path() / "text/weapon-strings-kelmorvin.txt");
    test::plant_weapon_screen(s, 22);
    const LevelWeaponScreen& w = aLevelWeaponScreen[22];
    EXPECT_FALSE(hack_weapon_screen(run, 22, w.key, s.ptrs()));
    EXPECT_EQ(output.text(),
              "Unable to open weapon string file \"text/weapon-strings-kelmorvin.txt\"!\nAborting!\n");
    EXPECT_EQ(s.hack(w.weapon_button2, 2), (Bytes{0x1F, 0x18}));
    EXPECT_EQ(run.nTextStringGroups, 2);
}

TEST_F(LevelSteps, WeaponScreenKeyMismatch) {
    EXPECT_FALSE(hack_weapon_screen(run, 2, aLevelWeaponScreen[3].key, s.ptrs()));
    EXPECT_EQ(output.text(), "Mismatch between aLevelWeaponScreen[] & aLevelScriptLocations[]!\nAborting!\n");
    EXPECT_TRUE(s.hack_untouched());
}

// A displacement runs from the call's own address, so the same target gives different bytes at
// each site. Row 0: FD AF 0E DF is -0x220F2 and leads to 0xB264; the second call, 0x18 further on,
// is -0x22102 and leads to 0xB26C. The second target is the same for both rows, while the first
// depends on the row.
TEST_F(LevelSteps, LoadDeadCallsTheVectorOfItsRow) {
    struct Case { int row; Bytes first; Bytes second; };
    const Case cases[] = {
        {0, {0xFD, 0xAF, 0x0E, 0xDF}, {0xFD, 0xAF, 0xFE, 0xDE}},   // 0xB264, then 0xB26C
        {21, {0xFD, 0xAF, 0x3E, 0xD8}, {0xFD, 0xAF, 0x2A, 0xD8}},   // 0xB268, then 0xB26C
    };
    for (const Case& c : cases) {
        SectionBuffers fresh;
        test::plant_load_dead(fresh, c.row);
        run = PatchRun{};
        const std::uint32_t site = aLevelLoadDead[c.row].site;
        ASSERT_TRUE(hack_load_dead(run, c.row, aLevelLoadDead[c.row].key, fresh.ptrs()));
        EXPECT_EQ(fresh.hack(site, 4), c.first);
        EXPECT_EQ(fresh.hack(site + 0x18, 4), c.second);
        // The 0x14 bytes between the two calls stay unwritten. The parentheses matter: braces
        // would make a vector of two elements instead of 0x14 copies of 0xEE.
        EXPECT_EQ(fresh.hack(site + 4, 0x14), Bytes(0x14, 0xEE));
        EXPECT_EQ(run.nProcessorInstructions, 2);
    }
}

TEST_F(LevelSteps, LoadDeadVectorSplitsAtTheKelmorvinRows) {
    // Stops before row 34, which has no site to hook.
    for (int row = 0; row < 34; ++row) {
        SectionBuffers fresh;
        test::plant_load_dead(fresh, row);
        const std::uint32_t site = aLevelLoadDead[row].site;
        ASSERT_TRUE(hack_load_dead(run, row, aLevelLoadDead[row].key, fresh.ptrs())) << row;
        const std::uint32_t vector = row >= 21 && row <= 27 ? 0xB268 : 0xB264;
        // Builds the expected jal. The unsigned subtraction wraps for a backward jump, and the
        // mask keeps 26 bits. On row 0 the difference is 0xFFFDDF0E, masked to 0x3FDDF0E, so the
        // word is 0xAFFDDF0E and its leading bytes are FD AF.
        const std::uint32_t word = 0xAC000000u | ((vector - site) & 0x03FFFFFFu);
        EXPECT_EQ(fresh.hack(site, 2), (Bytes{static_cast<std::uint8_t>(word >> 16),
                                              static_cast<std::uint8_t>(word >> 24)})) << row;
    }
}

// A zero site or block means there is nothing to do, which counts as success and not as a
// mismatch. No code is planted here, so the steps have to return before comparing anything.
TEST_F(LevelSteps, LoadDeadAndRepairLeaveTheLastRowAlone) {
    EXPECT_TRUE(hack_load_dead(run, 34, aLevelLoadDead[34].key, s.ptrs()));
    EXPECT_TRUE(hack_repair_screen(run, 34, aLevelRepairScreen[34].key, s.ptrs()));
    EXPECT_TRUE(s.hack_untouched());
    EXPECT_EQ(run.nProcessorInstructions, 0);
    EXPECT_EQ(run.nTextStringGroups, 0);
    EXPECT_EQ(output.text(), "");
}

// Damages either byte of the first halfword of each call. A fault in the second call must also
// stop the first from being written, so both are compared beforehand.
TEST_F(LevelSteps, LoadDeadMismatchAtEitherCall) {
    const std::uint32_t site = aLevelLoadDead[6].site;
    for (std::uint32_t at : {site, site + 1, site + 0x18, site + 0x19}) {
        SectionBuffers fresh;
        test::plant_load_dead(fresh, 6);
        fresh.original[at] ^= 0x04;
        OutputCapture capture;
        EXPECT_FALSE(hack_load_dead(run, 6, aLevelLoadDead[6].key, fresh.ptrs())) << at;
        EXPECT_EQ(capture.text(), "The \"LoadDead\" code isn't where it should be!\nAborting!\n");
        EXPECT_TRUE(fresh.hack_untouched());
    }
}

TEST_F(LevelSteps, RepairScreenHooksThreeSitesAndWritesTheLayout) {
    test::plant_repair(s, 0);
    const LevelRepairScreen& r = aLevelRepairScreen[0];
    ASSERT_TRUE(hack_repair_screen(run, 0, r.key, s.ptrs()));
    // The three hooks go to consecutive four-byte slots from 0xB214. Site x is a call, with opcode
    // bits AC, and returns; y and z are plain jumps, with opcode bits A8, and keep no return
    // address. The displacement at x is -0x9FFE.
    EXPECT_EQ(s.hack(r.x, 4), (Bytes{0xFF, 0xAF, 0x02, 0x60}));  // jal 0xB214
    EXPECT_EQ(s.hack(r.y, 4), (Bytes{0xFF, 0xAB, 0x14, 0x5F}));  // jr 0xB218
    EXPECT_EQ(s.hack(r.z, 4), (Bytes{0xFF, 0xAB, 0xC2, 0x5E}));  // jr 0xB21C
    EXPECT_EQ(s.hack(r.block, 94), Bytes(aRepairLayoutBlock.begin(), aRepairLayoutBlock.end()));
    // The byte just after the 94-byte layout shows that the write stops there.
    EXPECT_EQ(s.hack(r.block + 94, 1), Bytes{0xEE});
    EXPECT_EQ(run.nProcessorInstructions, 3);
    EXPECT_EQ(run.nTextStringGroups, 1);
}

// Both halves of each instruction count, and a fault at z, the last site, still keeps x and y from
// being written.
TEST_F(LevelSteps, RepairMismatchAtAnySiteWritesNothing) {
    const LevelRepairScreen& r = aLevelRepairScreen[29];
    for (std::uint32_t at : {r.x, r.x + 3, r.y, r.y + 2, r.z, r.z + 2}) {
        SectionBuffers fresh;
        test::plant_repair(fresh, 29);
        fresh.original[at] ^= 0x10;
        OutputCapture capture;
        EXPECT_FALSE(hack_repair_screen(run, 29, r.key, fresh.ptrs())) << at;
        EXPECT_EQ(capture.text(), "The \"PrintRepair\" code isn't where it should be!\nAborting!\n");
        EXPECT_TRUE(fresh.hack_untouched());
    }
}

// Both steps report a wrong key under the repair table's name, so this text alone does not tell
// which of them failed.
TEST_F(LevelSteps, LoadDeadAndRepairShareOneKeyMessage) {
    EXPECT_FALSE(hack_load_dead(run, 0, aLevelLoadDead[1].key, s.ptrs()));
    EXPECT_FALSE(hack_repair_screen(run, 0, aLevelRepairScreen[1].key, s.ptrs()));
    const std::string once = "Mismatch between aLevelRepairScreen[] & aLevelScriptLocations[]!\nAborting!\n";
    EXPECT_EQ(output.text(), once + once);
}

// Runs the four steps over one level with one PatchRun, as their counts are meant to add up.
// Instructions: 10 + 3 + 2 + 3 = 18. Text groups: 3 from the weapon screen and 1 from the repair
// screen. The graphics groups all come from the HUD step.
TEST_F(LevelSteps, AFullRowCountsEighteenEightAndFour) {
    test::plant_level(s, 17);
    const std::uint32_t key = aLevelWeaponScreen[17].key;
    for (auto step : {hack_hud_locations, hack_weapon_screen, hack_load_dead, hack_repair_screen}) {
        ASSERT_TRUE(step(run, 17, key, s.ptrs()));
    }
    EXPECT_EQ(run.nProcessorInstructions, 18);
    EXPECT_EQ(run.nGraphicsDataGroups, 8);
    EXPECT_EQ(run.nTextStringGroups, 4);
}

// Zero is the answer for the closing row and for numbers outside the table on either side, so a
// caller can count up from row 0 until it meets zero.
TEST(LevelScreenKey, RowsThenZero) {
    EXPECT_EQ(level_screen_key(0), 0x1269A000u);
    EXPECT_EQ(level_screen_key(34), 0x139DA000u);
    EXPECT_EQ(level_screen_key(35), 0u);
    EXPECT_EQ(level_screen_key(36), 0u);
    EXPECT_EQ(level_screen_key(-1), 0u);
}

}  // namespace
}  // namespace talv
