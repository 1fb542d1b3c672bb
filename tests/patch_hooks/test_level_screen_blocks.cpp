// The weapon screen map, menu labels, repair layout block and HUD pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "patch/hooks/hud_pictures.h"
#include "patch/hooks/level_screen_blocks.h"

namespace talv {
namespace {

// Cells are 16-bit codes stored low byte first, so cell n of a row is at bytes 2n and 2n + 1.
std::uint16_t map_cell(const std::uint8_t* row, std::size_t cell) {
    return get_le16(row + 2 * cell);
}

// A row is 16 cells of 2 bytes, hence 32. There is no range check: row must be 0 to 12, as row 12
// ends at byte 416, the end of the map.
const std::uint8_t* map_row(std::size_t row) { return aWeaponScreenMap.data() + row * 32; }

// Reads text cells back: letters are 0x0300 + ASCII but O is 0x0330; 0x0340 blank, 0x034F '-'.
std::string map_text(const std::uint8_t* row, std::size_t first, std::size_t last) {
    std::string text;
    // Both ends are included. When first is greater than last the text is empty, which the label
    // test relies on for labels that start in cell 1.
    for (std::size_t cell = first; cell <= last; ++cell) {
        // The special codes are tested before the letter range, because 0x034F lies inside it but
        // stands for the dash. A code outside the set becomes '?', so a wrong cell shows up as a
        // text mismatch instead of being skipped.
        const std::uint16_t code = map_cell(row, cell);
        if (code == 0x0330) text += 'O';
        else if (code == 0x0340) text += ' ';
        else if (code == 0x034F) text += '-';
        else if (code >= 0x0341 && code <= 0x035A && code != 0x034F) text += static_cast<char>(code - 0x0300);
        else text += '?';
    }
    return text;
}

TEST(WeaponScreenMap, ThirteenRowsOfSixteenCells) {
    // 13 rows of 16 cells with 2 bytes each make 416 bytes.
    EXPECT_EQ(aWeaponScreenMap.size(), 416u);
    // These rows are the dividers above the text rows 1, 3, 5 and 7, and each repeats one code
    // between its two edge cells.
    for (std::size_t row : {0u, 2u, 4u, 6u}) {
        EXPECT_EQ(map_cell(map_row(row), 0), 0x035B) << row;
        for (std::size_t cell = 1; cell <= 14; ++cell) EXPECT_EQ(map_cell(map_row(row), cell), 0x035D);
        EXPECT_EQ(map_cell(map_row(row), 15), 0x035E) << row;
    }
    EXPECT_EQ(map_cell(map_row(12), 0), 0x033B);
    for (std::size_t cell = 1; cell <= 14; ++cell) EXPECT_EQ(map_cell(map_row(12), cell), 0x033C);
    EXPECT_EQ(map_cell(map_row(12), 15), 0x033D);
    // Steps by two up to row 7 and by one after it, giving rows 1, 3, 5, 7, 8, 9, 10 and 11.
    // Together with the dividers and row 12 this checks the edges of all 13 rows.
    for (std::size_t row = 1; row <= 11; row += (row < 7 ? 2 : 1)) {
        EXPECT_EQ(map_cell(map_row(row), 0), 0x035F) << row;
        EXPECT_EQ(map_cell(map_row(row), 15), 0x033A) << row;
    }
}

TEST(WeaponScreenMap, TextRowsAndPictureCells) {
    EXPECT_EQ(map_text(map_row(1), 1, 10), "ARMOR     ");
    EXPECT_EQ(map_cell(map_row(1), 11), 0x035C);
    EXPECT_EQ(map_text(map_row(1), 12, 14), "   ");
    EXPECT_EQ(map_text(map_row(3), 1, 10), "AMMO      ");
    EXPECT_EQ(map_cell(map_row(3), 11), 0x035C);
    EXPECT_EQ(map_text(map_row(3), 12, 14), "   ");
    EXPECT_EQ(map_text(map_row(5), 1, 14), "MONEY         ");
    // The letter O is the digit's character, in every word that has one.
    EXPECT_EQ(map_cell(map_row(1), 4), 0x0330);
    EXPECT_EQ(map_cell(map_row(5), 2), 0x0330);

    EXPECT_EQ(map_text(map_row(8), 1, 10), "          ");
    EXPECT_EQ(map_text(map_row(9), 1, 10), "          ");
    // The picture is two rows high and numbered down each column: 0x037C is above 0x037D, then
    // 0x037E above 0x037F, so codes along a row rise by 2.
    const std::uint16_t row8[] = {0x037C, 0x037E, 0x0380, 0x0382};
    const std::uint16_t row9[] = {0x037D, 0x037F, 0x0381, 0x0383};
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(map_cell(map_row(8), 11 + n), row8[n]);
        EXPECT_EQ(map_cell(map_row(9), 11 + n), row9[n]);
    }
    EXPECT_EQ(map_cell(map_row(10), 1), 0x0360);
    EXPECT_EQ(map_cell(map_row(10), 14), 0x037A);
    EXPECT_EQ(map_cell(map_row(11), 1), 0x0361);
    EXPECT_EQ(map_cell(map_row(11), 14), 0x037B);
    // The same column order over 14 cells: row 10 runs from 0x0360 to 0x0360 + 2 * 13 = 0x037A,
    // and each cell of row 11 is one more than the cell above it.
    for (std::size_t cell = 2; cell <= 14; ++cell) {
        EXPECT_EQ(map_cell(map_row(10), cell), map_cell(map_row(10), cell - 1) + 2);
        EXPECT_EQ(map_cell(map_row(11), cell), map_cell(map_row(10), cell) + 1);
    }
}

TEST(WeaponScreenMap, MenuLabelsSitInTheirCells) {
    struct Case { int choice; std::string label; std::size_t first, last; };
    // The first and last cells include both ends and must span the label's length. "EXTRA WEAPON"
    // has 12 characters and fills cells 2 to 13.
    const Case cases[] = {
        {0, "WEAPON", 1, 6},          {1, "SPECIAL WEAPON", 1, 14}, {2, "SUB WEAPON", 3, 12},
        {3, "SUB-WEAPON", 3, 12},     {4, "ALT WEAPON", 3, 12},     {5, "EXTRA WEAPON", 2, 13},
        {6, "WEAPON", 5, 10},
    };
    for (const Case& c : cases) {
        // A label is a complete 32-byte map row with its own edge cells, so it can take the place
        // of row 7 as a whole.
        const std::uint8_t* row = aWeaponMenuLabels[c.choice].data();
        EXPECT_EQ(map_cell(row, 0), 0x035F) << c.choice;
        EXPECT_EQ(map_cell(row, 15), 0x033A) << c.choice;
        EXPECT_EQ(map_text(row, c.first, c.last), c.label) << c.choice;
        // Cells beside the label must hold the blank code, otherwise remains of a longer label
        // could show.
        EXPECT_EQ(map_text(row, 1, c.first - 1), std::string(c.first - 1, ' ')) << c.choice;
        if (c.last < 14) {
            EXPECT_EQ(map_text(row, c.last + 1, 14), std::string(14 - c.last, ' ')) << c.choice;
        }
    }
    // The map's own row 7 is the default choice, "-wpn6".
    EXPECT_EQ(std::memcmp(map_row(7), aWeaponMenuLabels[5].data(), 32), 0);
}

TEST(RepairLayoutBlock, FifteenRunsOfMarkerAndFill) {
    // The 94 bytes are the 15 markers plus the 79 fill bytes counted below.
    ASSERT_EQ(aRepairLayoutBlock.size(), 94u);
    // The runs differ in length: 0x81 has four fill bytes after it and 0x82 has three.
    const std::uint8_t start[] = {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xFF, 0xFF, 0xFF, 0x83};
    EXPECT_EQ(std::memcmp(aRepairLayoutBlock.data(), start, sizeof start), 0);
    const std::uint8_t end[] = {0x8C, 0xFF, 0xFF, 0xFF};
    // The last run takes bytes 90 to 93, so the block ends with fill and not with a marker.
    EXPECT_EQ(std::memcmp(aRepairLayoutBlock.data() + 90, end, sizeof end), 0);
    int markers = 0;
    int fill = 0;
    for (std::uint8_t b : aRepairLayoutBlock) {
        if (b == 0xFF) ++fill;
        else ++markers;
    }
    EXPECT_EQ(markers, 15);
    EXPECT_EQ(fill, 79);
}

TEST(HudPictures, TilesPackIntoFourBitPlanes) {
    // Colour F in the top-left pixel, colour 5 (planes 0 and 2) in the last pixel of row 1,
    // colour A (planes 1 and 3) in the first pixel of row 7.
    constexpr std::array<std::string_view, 8> rows = {
        "F.......", ".......5", "........", "........",
        "........", "........", "........", "A.......",
    };
    // As a constexpr value the tile is packed during compilation, so pack_tiles must stay usable
    // in constant expressions.
    constexpr auto tile = pack_tiles<8, 8>(rows);
    std::array<std::uint8_t, 32> expected{};
    // In row r, planes 0 and 1 are at bytes 2r and 2r + 1, planes 2 and 3 at 16 + 2r and 17 + 2r.
    // The leftmost pixel is the top bit, so colour F in row 0 sets 0x80 in bytes 0, 1, 16 and 17.
    expected[0] = 0x80;  expected[1] = 0x80;  expected[16] = 0x80;  expected[17] = 0x80;
    // Row 1 gives bytes 2 and 18 for planes 0 and 2, and the last pixel of a row is bit 0.
    expected[2] = 0x01;  expected[18] = 0x01;
    // Row 7 gives bytes 15 and 31 for planes 1 and 3.
    expected[15] = 0x80; expected[31] = 0x80;
    EXPECT_EQ(tile, expected);
}

TEST(HudPictures, TilesGoInReadingOrder) {
    constexpr std::array<std::string_view, 16> rows = {
        "1...............", "................", "................", "................",
        "................", "................", "................", "................",
        "2...............", "................", "................", "................",
        "................", "................", "................", "...............3",
    };
    // Four tiles of 32 bytes each, left to right and then down, so tile n starts at byte 32n. The
    // lower left tile is number 2 and starts at 64.
    constexpr auto block = pack_tiles<16, 16>(rows);
    EXPECT_EQ(block[0], 0x80);        // tile 0, row 0, plane 0
    EXPECT_EQ(block[64 + 1], 0x80);   // tile 2 (second tile row, left), row 0, plane 1
    // Colour 3 sets planes 0 and 1, so the same pixel bit appears in two neighbouring bytes, 14
    // and 15 of the tile.
    EXPECT_EQ(block[96 + 14], 0x01);  // tile 3, row 7, plane 0
    EXPECT_EQ(block[96 + 15], 0x01);  // tile 3, row 7, plane 1
}

TEST(HudPictures, EveryChoiceHasItsOwnPictures) {
    for (int a = 0; a < kAltIconChoices; ++a) {
        // Starting b at a + 1 compares each pair of choices once and never a choice with itself.
        for (int b = a + 1; b < kAltIconChoices; ++b) {
            // The tables hold pointers, so they are dereferenced to compare the pictures.
            // Comparing the pointers would miss two equal copies.
            EXPECT_NE(*aWeaponPowerIcons1[a], *aWeaponPowerIcons1[b]) << a << " " << b;
            EXPECT_NE(*aWeaponPowerIcons2[a], *aWeaponPowerIcons2[b]) << a << " " << b;
        }
        // The two pictures of one choice must differ as well, which catches the same picture being
        // entered in both tables.
        EXPECT_NE(*aWeaponPowerIcons1[a], *aWeaponPowerIcons2[a]) << a;
    }
    EXPECT_NE(aHudBlock1, aHudBlock1Row34);
    EXPECT_NE(aHudBlock2, aHudBlock2Row34);
    // The arrow is new data: not the old picture whose first bytes the pass checks.
    EXPECT_FALSE(aHudWeaponArrow[0] == 0 && aHudWeaponArrow[1] == 0 && aHudWeaponArrow[2] == 1 &&
                 aHudWeaponArrow[3] == 1);
}

}  // namespace
}  // namespace talv
