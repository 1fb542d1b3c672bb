// hack_hud_locations on buffers standing in for one level section.
#include <gtest/gtest.h>

#include <vector>

#include "common/output.h"
#include "level_screen_fixture.h"
#include "patch/hooks/hud_pictures.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"

namespace talv {
namespace {

using test::Bytes;
using test::SectionBuffers;

// Full text expected on the output, compared for equality, so any extra line printed before or
// after the message fails the test too.
const char kHudMismatch[] = "The \"HUDLocations\" aren't where they should be!\nAborting!\n";
const char kArrowMismatch[] = "The \"HudWeaponArrow\" data isn't where it should be!\nAborting!\n";

// Turns a fixed-size block into the vector type that the buffer readers return, so the comparison
// covers length as well as content.
template <std::size_t N>
Bytes bytes_of(const std::array<std::uint8_t, N>& block) {
    return {block.begin(), block.end()};
}

// The step compares one buffer (`original`) with known code and writes to the other (`hack`).
// Bytes it has not written still read 0xEE there, which is how the tests tell written from
// unwritten data. A test plants a row's code first, then runs the step, then looks at `hack`, the
// counters and the captured output.
class HudLocations : public ::testing::Test {
protected:
    PatchRun patch;
    // Passes the row's own key, so the key check succeeds and the test reaches the later checks.
    // It indexes the table itself, so the row has to be a real one.
    bool run(int row) { return hack_hud_locations(patch, row, aLevelHudLocations[row].key, s.ptrs()); }
    SectionBuffers s;
    OutputCapture output;
};

TEST_F(HudLocations, FullRowHooksAndPlacesEveryPicture) {
    test::plant_hud(s, 0);
    ASSERT_TRUE(run(0));
    const LevelHudLocations& h = aLevelHudLocations[0];
    // An instruction is stored as two halfwords, high one first, each low byte first. FF AF CA A7
    // is therefore 0xAFFFA7CA: the jal opcode in the top six bits and a 26-bit displacement of
    // 0x3FFA7CA, or -0x5836, counted from a + 4. The four bytes before it stay unwritten.
    EXPECT_EQ(s.hack(h.a, 8), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0xAF, 0xCA, 0xA7}));  // jal 0xB27C
    EXPECT_EQ(s.hack(h.b, 8), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x9A, 0x00, 0x9A}));
    EXPECT_EQ(s.hack(h.e, 4), (Bytes{0xEE, 0xEE, 0xC5, 0x40}));
    // Site c takes a new halfword at +2 and a call at +4. The call's displacement is 0x3FFA7AA, or
    // -0x5856, measured from c + 4.
    EXPECT_EQ(s.hack(h.c, 8), (Bytes{0xEE, 0xEE, 0xC9, 0x40, 0xFF, 0xAF, 0xAA, 0xA7}));  // jal 0xB280
    EXPECT_EQ(s.hack(h.d, 8), (Bytes{0xEE, 0xEE, 0xC9, 0x40, 0x00, 0x9A, 0x00, 0x9A}));
    // Reading six bytes shows that just the halfword at +2 changes and that both neighbours
    // survive.
    for (std::uint32_t site : {h.f, h.g, h.h}) {
        EXPECT_EQ(s.hack(site, 6), (Bytes{0xEE, 0xEE, 0xCC, 0x40, 0xEE, 0xEE})) << site;
    }
    EXPECT_EQ(s.hack(h.k + 0x200, 64), bytes_of(aHudWeaponArrow));
    EXPECT_EQ(s.hack(h.j + 0x540, 192), bytes_of(aHudBlock1));
    EXPECT_EQ(s.hack(h.j + 0x740, 192), bytes_of(aHudBlock2));
    EXPECT_EQ(s.hack(h.k + 0x1C00, 512), bytes_of(*aWeaponPowerIcons1[1]));  // "-alt2"
    EXPECT_EQ(s.hack(h.k + 0x400, 512), bytes_of(*aWeaponPowerIcons2[1]));
    EXPECT_EQ(s.hack(h.k + 0x920, 32), bytes_of(aHudBlock3));
    EXPECT_EQ(s.hack(h.k + 0x9E0, 32), bytes_of(aHudBlock4));
    // The colour sits at i + 10 with its high byte first, unlike the instruction halfwords. One
    // byte is read on either side to catch a write of the wrong width. 0x19E2 and icon set 1 are
    // what a default PatchRun selects.
    EXPECT_EQ(s.hack(h.i + 9, 4), (Bytes{0xEE, 0x19, 0xE2, 0xEE}));
    EXPECT_EQ(patch.nProcessorInstructions, 10);
    // Eight matches the seven picture blocks checked above plus the colour.
    EXPECT_EQ(patch.nGraphicsDataGroups, 8);
    EXPECT_EQ(patch.nTextStringGroups, 0);
    EXPECT_EQ(output.text(), "");
}

TEST_F(HudLocations, LastRowHasNoAGroupAndItsOwnBlocks) {
    test::plant_hud(s, 34);
    ASSERT_TRUE(run(34));
    const LevelHudLocations& h = aLevelHudLocations[34];
    EXPECT_EQ(s.hack(h.c, 8), (Bytes{0xEE, 0xEE, 0xC9, 0x40, 0xFF, 0xAF, 0xEE, 0xA5}));  // jal 0xB280
    EXPECT_EQ(s.hack(h.j + 0x540, 192), bytes_of(aHudBlock1Row34));
    EXPECT_EQ(s.hack(h.j + 0x740, 192), bytes_of(aHudBlock2Row34));
    EXPECT_EQ(s.hack(h.k + 0x200, 64), bytes_of(aHudWeaponArrow));
    // Three fewer than a full row, because this row has no a, b and e sites.
    EXPECT_EQ(patch.nProcessorInstructions, 7);
    EXPECT_EQ(patch.nGraphicsDataGroups, 8);
}

// Flips one bit at one site per pass. Since `hack` stays untouched even when h, the last site in
// the list, is the wrong one, the step has to compare all its sites before it writes the first.
TEST_F(HudLocations, AnyOneSiteDifferingLeavesTheLevelUntouched) {
    const LevelHudLocations& h = aLevelHudLocations[3];
    const std::uint32_t sites[] = {h.a, h.b, h.c, h.d, h.e, h.f, h.g, h.h};
    for (std::uint32_t site : sites) {
        SectionBuffers fresh;
        test::plant_hud(fresh, 3);
        fresh.original[site] ^= 0x01;  // mov 2 and mov 3 swap, or a neighbour instruction
        // Resets the counters, so the zero checks below speak for this pass alone.
        patch = PatchRun{};
        OutputCapture capture;
        EXPECT_FALSE(hack_hud_locations(patch, 3, h.key, fresh.ptrs())) << site;
        EXPECT_EQ(capture.text(), kHudMismatch) << site;
        EXPECT_TRUE(fresh.hack_untouched()) << site;
        EXPECT_EQ(patch.nProcessorInstructions, 0);
        EXPECT_EQ(patch.nGraphicsDataGroups, 0);
    }
}

// The arrow data is compared after the instructions have been written, so this failure leaves a
// partly changed level: ten instructions are in and counted, while pictures and colour are not. A
// caller cannot take a false result to mean that nothing was written.
TEST_F(HudLocations, ArrowMismatchKeepsTheInstructionsAndPlacesNoPicture) {
    test::plant_hud(s, 5);
    const LevelHudLocations& h = aLevelHudLocations[5];
    s.original[h.k + 0x203] = 0x02;
    EXPECT_FALSE(run(5));
    EXPECT_EQ(output.text(), kArrowMismatch);
    EXPECT_EQ(s.hack(h.c + 2, 2), (Bytes{0xC9, 0x40}));
    EXPECT_EQ(s.hack(h.h + 2, 2), (Bytes{0xCC, 0x40}));
    EXPECT_EQ(s.hack(h.k + 0x200, 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(s.hack(h.j + 0x540, 2), (Bytes{0xEE, 0xEE}));
    EXPECT_EQ(s.hack(h.i + 10, 2), (Bytes{0xEE, 0xEE}));
    EXPECT_EQ(patch.nProcessorInstructions, 10);
    EXPECT_EQ(patch.nGraphicsDataGroups, 0);
}

// nAltIcons picks the same index in both icon tables. The colour option is 32 bits wide but is
// stored as two bytes, so 0x1234 becomes 12 34.
TEST_F(HudLocations, IconsAndColourFollowTheOptions) {
    struct Case { int alt; std::int32_t colour; Bytes colour_bytes; };
    const Case cases[] = {
        {0, 0x1234, {0x12, 0x34}},
        {1, 0x19E2, {0x19, 0xE2}},
        {2, 0xF00F, {0xF0, 0x0F}},
        {3, 0x0000, {0x00, 0x00}},
    };
    const LevelHudLocations& h = aLevelHudLocations[12];
    for (const Case& c : cases) {
        SectionBuffers fresh;
        test::plant_hud(fresh, 12);
        patch = PatchRun{};
        patch.options.nAltIcons = c.alt;
        patch.options.nTextColor = c.colour;
        ASSERT_TRUE(hack_hud_locations(patch, 12, h.key, fresh.ptrs()));
        EXPECT_EQ(fresh.hack(h.k + 0x1C00, 512), bytes_of(*aWeaponPowerIcons1[c.alt])) << c.alt;
        EXPECT_EQ(fresh.hack(h.k + 0x400, 512), bytes_of(*aWeaponPowerIcons2[c.alt])) << c.alt;
        EXPECT_EQ(fresh.hack(h.i + 10, 2), c.colour_bytes) << c.alt;
    }
}

// Calls the step directly because run() would index the table with -1 before the step could refuse
// it. A wrong key and a row on either side of the table share one message.
TEST_F(HudLocations, KeyOfAnotherLevelIsRefused) {
    test::plant_hud(s, 0);
    EXPECT_FALSE(hack_hud_locations(patch, 0, aLevelHudLocations[1].key, s.ptrs()));
    EXPECT_FALSE(hack_hud_locations(patch, 35, aLevelHudLocations[0].key, s.ptrs()));
    EXPECT_FALSE(hack_hud_locations(patch, -1, aLevelHudLocations[0].key, s.ptrs()));
    const std::string once = "Mismatch between aLevelHudLocations[] & aLevelScriptLocations[]!\nAborting!\n";
    EXPECT_EQ(output.text(), once + once + once);
    EXPECT_TRUE(s.hack_untouched());
}

// The window ends at k + 0x1000. The arrow at k + 0x200 would fit, but the icons at k + 0x1C00
// would not. Nothing at all is written, so the row's reach is checked before any site is changed.
TEST_F(HudLocations, RowReachingPastASmallWindowWritesNothing) {
    // A window that ends inside the HUD character data.
    SectionBuffers small(aLevelHudLocations[0].k + 0x1000);
    test::plant_hud(small, 0);
    EXPECT_FALSE(hack_hud_locations(patch, 0, aLevelHudLocations[0].key, small.ptrs()));
    EXPECT_EQ(output.text(),
              "aLevelHudLocations[0] reaches outside the level section window!\nAborting!\n");
    EXPECT_TRUE(small.hack_untouched());
    EXPECT_EQ(patch.nProcessorInstructions, 0);
}

}  // namespace
}  // namespace talv
