// The level screen and video fix tables against figures that hold independently of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "patch/hooks/level_screen_tables.h"
#include "patch/hooks/video_fix.h"

namespace talv {
namespace {

// Table offsets count from a level's key, so an offset plus its length may not exceed this.
constexpr std::uint32_t kLevelWindow = 0x180000;  // bytes mapped from each level's key
constexpr std::uint32_t kVideoWindow = 0x100000;  // bytes mapped from each video section's key

// Row 35 closes each of the four tables with a zero key, and no real row may have key 0 because
// that value marks the end.
TEST(LevelScreenTables, ThirtyFiveRowsThenAClosingRow) {
    EXPECT_EQ(kLevelScreenRows, 35);
    for (int row = 0; row < kLevelScreenRows; ++row) {
        EXPECT_NE(aLevelWeaponScreen[row].key, 0u) << row;
    }
    EXPECT_EQ(aLevelWeaponScreen[35].key, 0u);
    EXPECT_EQ(aLevelHudLocations[35].key, 0u);
    EXPECT_EQ(aLevelLoadDead[35].key, 0u);
    EXPECT_EQ(aLevelRepairScreen[35].key, 0u);
}

// One row number addresses all four tables, so their keys have to agree row by row. The set drops
// duplicates, so a size of 35 proves the keys distinct.
TEST(LevelScreenTables, SameKeysRowByRowAndEachSectorAlignedOnce) {
    std::set<std::uint32_t> keys;
    for (int row = 0; row < kLevelScreenRows; ++row) {
        const std::uint32_t key = aLevelWeaponScreen[row].key;
        EXPECT_EQ(aLevelHudLocations[row].key, key) << row;
        EXPECT_EQ(aLevelLoadDead[row].key, key) << row;
        EXPECT_EQ(aLevelRepairScreen[row].key, key) << row;
        EXPECT_EQ(key % 2048, 0u) << row;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 35u);
    // Keys do not rise with the row number: row 21 lies above row 34. Code that searches by key
    // cannot rely on sorted order.
    EXPECT_EQ(aLevelWeaponScreen[34].key, 0x139DA000u);
    EXPECT_EQ(aLevelWeaponScreen[21].key, 0x1531A000u);  // the level 21 program's section
}

TEST(LevelScreenTables, OnlyTheLastRowLacksTheOptionalGroups) {
    for (int row = 0; row < kLevelScreenRows; ++row) {
        const bool last = row == 34;
        // Comparing two truth values checks both directions: the field is zero on row 34 and
        // nonzero on the other rows.
        EXPECT_EQ(aLevelHudLocations[row].a == 0, last) << row;
        EXPECT_EQ(aLevelLoadDead[row].site == 0, last) << row;
        EXPECT_EQ(aLevelRepairScreen[row].block == 0, last) << row;
        if (last) {
            EXPECT_EQ(aLevelHudLocations[row].b, 0u);
            EXPECT_EQ(aLevelHudLocations[row].e, 0u);
            // The OR is zero just when x, y and z are all zero.
            EXPECT_EQ(aLevelRepairScreen[row].x | aLevelRepairScreen[row].y |
                          aLevelRepairScreen[row].z, 0u);
        }
    }
}

// Nonzero on the seven rows 21 to 27. The weapon screen tests expect the other weapon text file on
// these same rows.
TEST(LevelScreenTables, KelmorvinListOnRows21To27Only) {
    for (int row = 0; row < kLevelScreenRows; ++row) {
        EXPECT_EQ(aLevelWeaponScreen[row].kelmorvin_list != 0, row >= 21 && row <= 27) << row;
    }
}

// A run of bytes from `at` up to, but not including, `at + count`; `what` names it in a failure
// message.
struct Extent {
    std::uint32_t at;
    std::uint32_t count;
    const char* what;
};

// Every byte each step reads or writes in a row, by the sizes its blocks and instructions have.
std::vector<Extent> row_extents(int row) {
    const LevelWeaponScreen& w = aLevelWeaponScreen[row];
    const LevelHudLocations& h = aLevelHudLocations[row];
    const LevelLoadDead& l = aLevelLoadDead[row];
    const LevelRepairScreen& r = aLevelRepairScreen[row];
    // Lengths follow from the layouts: 416 is 13 map rows of 32 bytes, and 760 is 40 weapon
    // entries of 19 bytes. They are written out by hand, so a block that changes size needs its
    // number changed here as well.
    std::vector<Extent> extents = {
        {h.c, 8, "C"},           {h.d, 8, "D"},           {h.f, 4, "F"},
        {h.g, 4, "G"},           {h.h, 4, "H"},           {h.i + 10, 2, "colour"},
        {h.j + 0x540, 192, "HUD 1"},  {h.j + 0x740, 192, "HUD 2"},
        {h.k + 0x200, 64, "arrow"},   {h.k + 0x400, 512, "icons 2"},
        {h.k + 0x920, 32, "HUD 3"},   {h.k + 0x9E0, 32, "HUD 4"},
        {h.k + 0x1C00, 512, "icons 1"},
        {w.map_block, 416, "map"},    {w.weapon_list, 760, "weapons"},
        {w.print_weapon, 4, "PrintWeapon"}, {w.weapon_button1, 2, "WeaponButton 1"},
        {w.weapon_button2, 2, "WeaponButton 2"},
    };
    // An absent group has zero offsets. Adding those would place several extents at offset 0 and
    // report overlaps that do not exist, so the group's first field decides whether it is listed.
    if (h.a != 0) {
        extents.push_back({h.a, 8, "A"});
        extents.push_back({h.b, 8, "B"});
        extents.push_back({h.e, 4, "E"});
    }
    // 0x1C reaches from the first call to the end of the second, which starts at +0x18 and is four
    // bytes long.
    if (l.site != 0) extents.push_back({l.site, 0x1C, "LoadDead"});
    if (r.block != 0) {
        extents.push_back({r.x, 4, "X"});
        extents.push_back({r.y, 4, "Y"});
        extents.push_back({r.z, 4, "Z"});
        extents.push_back({r.block, 94, "repair block"});
    }
    return extents;
}

TEST(LevelScreenTables, EveryRowFitsItsWindowWithoutOverlaps) {
    for (int row = 0; row < kLevelScreenRows; ++row) {
        std::vector<Extent> extents = row_extents(row);
        for (const Extent& e : extents) {
            // The sum is made in 64 bits. In 32 bits an offset near the top of the range would
            // wrap to a small number and pass.
            EXPECT_LE(std::uint64_t{e.at} + e.count, kLevelWindow) << row << " " << e.what;
        }
        std::sort(extents.begin(), extents.end(),
                  [](const Extent& x, const Extent& y) { return x.at < y.at; });
        // Once the extents are sorted by start, comparing neighbours is enough: if each ends no
        // later than the next begins, no two can overlap. Touching is allowed, so 8 bytes at 0x100
        // may be followed by an extent at 0x108 but not at 0x107.
        for (std::size_t n = 1; n < extents.size(); ++n) {
            EXPECT_LE(extents[n - 1].at + extents[n - 1].count, extents[n].at)
                << row << ": " << extents[n - 1].what << " runs into " << extents[n].what;
        }
    }
}

// Derives the totals for a whole run from which optional groups exist. The costs per row are fixed
// numbers here and have to follow any change in what a step counts.
TEST(LevelScreenTables, InstructionTotalFollowsFromTheOptionalGroups) {
    // Per row: HUD 7 (+3 with an A group), weapon screen 3, LoadDead 2, repair screen 3.
    int instructions = 0;
    int texts = 0;
    for (int row = 0; row < kLevelScreenRows; ++row) {
        instructions += 7 + 3;
        texts += 3;  // weapon screen map, WeaponButton, weapon list
        if (aLevelHudLocations[row].a != 0) instructions += 3;
        if (aLevelLoadDead[row].site != 0) instructions += 2;
        if (aLevelRepairScreen[row].block != 0) {
            instructions += 3;
            texts += 1;
        }
    }
    // 34 full rows of 18 and 4, and the last row's 10 and 3.
    EXPECT_EQ(instructions, 34 * 18 + 10);
    // The totals come to 622 instructions and 139 text groups.
    EXPECT_EQ(texts, 34 * 4 + 3);
}

// Same closing convention as the level tables: the row after the last real one has key 0.
TEST(VideoFixTable, NineRowsThenAClosingRow) {
    EXPECT_EQ(kVideoHackRows, 9);
    for (int row = 0; row < kVideoHackRows; ++row) EXPECT_NE(aVideoHackLocations[row].key, 0u);
    EXPECT_EQ(aVideoHackLocations[9].key, 0u);
}

TEST(VideoFixTable, SectionsAreTheFixedRegionsAndLevelPrograms) {
    // The front end, Kelmorvin intro, end of game and level 21 program regions.
    EXPECT_EQ(aVideoHackLocations[0].key, 0x9000u);
    EXPECT_EQ(aVideoHackLocations[3].key, 0x138BA000u);
    EXPECT_EQ(aVideoHackLocations[4].key, 0x14A4A000u);
    EXPECT_EQ(aVideoHackLocations[8].key, 0x1532A000u);
    // Program images of level rows 0, 7, 14 and 21 start 0x10000 into their sections.
    const int level_rows[] = {0, 7, 14, 21};
    for (int n = 0; n < 4; ++n) {
        // Level row 0 has key 0x1269A000, so video row 5 needs 0x126AA000. Video row 8 is pinned
        // twice, by its literal above and by level row 21's key, 0x1531A000 + 0x10000.
        EXPECT_EQ(aVideoHackLocations[5 + n].key, aLevelWeaponScreen[level_rows[n]].key + 0x10000)
            << n;
    }
    for (int row : {5, 6, 7}) EXPECT_EQ(aVideoHackLocations[row].call_site, 0x10C0Au);
}

// Two instructions for each of the nine rows plus one for each of the two rows with a bg2 site
// gives 9 * 2 + 2 = 20.
TEST(VideoFixTable, TwentyInstructionsAndSitesInsideTheWindow) {
    int instructions = 0;
    for (int row = 0; row < kVideoHackRows; ++row) {
        const VideoHackLocation& v = aVideoHackLocations[row];
        instructions += 2;
        EXPECT_EQ(v.bg2_site != 0, row == 3 || row == 8) << row;
        if (v.bg2_site != 0) instructions += 1;
        for (std::uint32_t site : {v.jump_site, v.call_site, v.bg2_site}) {
            // Zero means the row has no such site, so there is no range to check.
            if (site == 0) continue;
            // Sites count from 0x10000, which corresponds to the section's key. Site 0x10C0A thus
            // lies 0xC0A bytes into the window, and the upper limit is shifted by the same amount.
            EXPECT_GE(site, 0x10000u) << row;
            EXPECT_LE(site + 4, 0x10000 + kVideoWindow) << row;
        }
    }
    EXPECT_EQ(instructions, 20);
}

}  // namespace
}  // namespace talv
