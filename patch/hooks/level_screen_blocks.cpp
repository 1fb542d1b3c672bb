#include "level_screen_blocks.h"

#include <string_view>

namespace talv {

namespace {

// Map cells are character codes 0x0300 and up.
constexpr std::uint16_t kLeftEdge = 0x035F;
constexpr std::uint16_t kRightEdge = 0x033A;

// Map text: letters are 0x0300 plus ASCII, but the letter O shares the digit 0's character.
// '|' is the column divider of the ARMOR and AMMO rows.
constexpr std::uint16_t map_text_cell(char c) {
    if (c == 'O') return 0x0330;
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(0x0300 + c);
    if (c == ' ') return 0x0340;
    if (c == '-') return 0x034F;
    if (c == '|') return 0x035C;
    throw "no map character for this text";  // stops the compile
}

struct CellRow {
    std::uint16_t cell[kMapCells];
};

// A framed row: left edge, fourteen text cells, right edge.
constexpr CellRow framed(std::string_view text) {
    if (text.size() != kMapCells - 2) throw "a framed row holds fourteen cells of text";
    CellRow row{};
    row.cell[0] = kLeftEdge;
    for (std::size_t i = 0; i < text.size(); ++i) row.cell[i + 1] = map_text_cell(text[i]);
    row.cell[kMapCells - 1] = kRightEdge;
    return row;
}

// A row of the divider lines: first cell, fourteen middle cells, last cell.
constexpr CellRow line(std::uint16_t first, std::uint16_t middle, std::uint16_t last) {
    CellRow row{};
    row.cell[0] = first;
    for (std::size_t i = 1; i + 1 < kMapCells; ++i) row.cell[i] = middle;
    row.cell[kMapCells - 1] = last;
    return row;
}

// Two-row pictures are stored column by column: top code, bottom code, next column...
// So cell n of a picture's half (0 top, 1 bottom) holds base + 2n + half.
constexpr CellRow with_picture(CellRow row, std::size_t first_cell, std::size_t count,
                               std::uint16_t base, std::uint16_t half) {
    for (std::size_t n = 0; n < count; ++n) {
        row.cell[first_cell + n] = static_cast<std::uint16_t>(base + 2 * n + half);
    }
    return row;
}

constexpr MapRow to_bytes(const CellRow& row) {
    MapRow bytes{};
    for (std::size_t i = 0; i < kMapCells; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(row.cell[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(row.cell[i] >> 8);
    }
    return bytes;
}

// clang-format off
constexpr CellRow kDivider = line(0x035B, 0x035D, 0x035E);

constexpr CellRow aMapRows[kMapRows] = {
    kDivider,                                                        //  0
    framed("ARMOR     |   "),                                        //  1
    kDivider,                                                        //  2
    framed("AMMO      |   "),                                        //  3
    kDivider,                                                        //  4
    framed("MONEY         "),                                        //  5
    kDivider,                                                        //  6
    framed(" EXTRA WEAPON "),                                        //  7 (default label)
    with_picture(framed("              "), 11,  4, 0x037C, 0),       //  8
    with_picture(framed("              "), 11,  4, 0x037C, 1),       //  9
    with_picture(framed("              "),  1, 14, 0x0360, 0),       // 10
    with_picture(framed("              "),  1, 14, 0x0360, 1),       // 11
    line(0x033B, 0x033C, 0x033D),                                    // 12
};

// Indexed by the "-wpn" choice; the text sits in cells 1 to 14.
constexpr CellRow aLabelRows[kWeaponMenuChoices] = {
    framed("WEAPON        "),  // "-wpn1"
    framed("SPECIAL WEAPON"),  // "-wpn2"
    framed("  SUB WEAPON  "),  // "-wpn3"
    framed("  SUB-WEAPON  "),  // "-wpn4"
    framed("  ALT WEAPON  "),  // "-wpn5"
    framed(" EXTRA WEAPON "),  // "-wpn6"
    framed("    WEAPON    "),  // "-wpn7"
};

// Marker byte, then that many 0xFF bytes.
struct RepairRun {
    std::uint8_t marker;
    std::uint8_t fill;
};
constexpr RepairRun aRepairRuns[] = {
    {0x81,  4}, {0x82,  3}, {0x83,  3}, {0x84,  9}, {0x85,  9},
    {0x86,  7}, {0x87,  6}, {0x88,  5}, {0x89,  5}, {0x8A,  4},
    {0x8B,  2}, {0x8C, 10}, {0x8C,  5}, {0x8C,  4}, {0x8C,  3},
};
// clang-format on

constexpr std::array<std::uint8_t, kWeaponScreenMapSize> build_map() {
    std::array<std::uint8_t, kWeaponScreenMapSize> map{};
    for (std::size_t r = 0; r < kMapRows; ++r) {
        const MapRow bytes = to_bytes(aMapRows[r]);
        for (std::size_t b = 0; b < kMapRowBytes; ++b) map[r * kMapRowBytes + b] = bytes[b];
    }
    return map;
}

constexpr std::array<std::uint8_t, kRepairLayoutSize> build_repair_layout() {
    std::array<std::uint8_t, kRepairLayoutSize> block{};
    std::size_t at = 0;
    for (const RepairRun& run : aRepairRuns) {
        if (at + 1 + run.fill > block.size()) throw "the runs overflow the repair layout block";
        block[at++] = run.marker;
        for (int n = 0; n < run.fill; ++n) block[at++] = 0xFF;
    }
    if (at != block.size()) throw "the runs must fill the repair layout block";
    return block;
}

}  // namespace

constexpr std::array<std::uint8_t, kWeaponScreenMapSize> aWeaponScreenMap = build_map();

constexpr MapRow aWeaponMenuLabels[kWeaponMenuChoices] = {
    to_bytes(aLabelRows[0]), to_bytes(aLabelRows[1]), to_bytes(aLabelRows[2]),
    to_bytes(aLabelRows[3]), to_bytes(aLabelRows[4]), to_bytes(aLabelRows[5]),
    to_bytes(aLabelRows[6]),
};

constexpr std::array<std::uint8_t, kRepairLayoutSize> aRepairLayoutBlock = build_repair_layout();

}  // namespace talv
