// The HUD's English pictures. Colours: F lettering, 1 shadow, 2 outline, 3 arrow.
#include "hud_pictures.h"

namespace talv {

namespace {

using Rows8 = std::array<std::string_view, 8>;
using Rows16 = std::array<std::string_view, 16>;

// clang-format off
constexpr Rows8 kArrow = {
    "................",
    "..........3.....",
    "..........33....",
    "..33333333333...",
    "..333333333333..",
    "..33333333333...",
    "..........33....",
    "..........3.....",
};

// Each shadow pixel sits one column right of and one row below a lettering pixel, unless lettering
// covers it. The letters fill rows 1 to 5, so the shadow reaches row 6 and row 7 stays clear.
// Every row must be exactly 48 characters long, or pack_tiles stops the compile.
constexpr Rows8 kLabelArmor = {
    "................................................",
    "............FF..FFF..F...F..FF..FFF.............",
    "...........F.1F.F11F.FF.FF1F.1F.F11F............",
    "...........FFFF1FFF.1F1F.F1F1.F1FFF.1...........",
    "...........F11F1F1F1.F1.1F1F1.F1F1F1............",
    "...........F1.F1F1.F.F1..F1.FF.1F1.F............",
    "............1..1.1..1.1...1..11..1..1...........",
    "................................................",
};

constexpr Rows8 kLabelShield = {
    "................................................",
    "..........FFF.F..F.FFF.FFFF.F....FFF............",
    ".........F.111F1.F1.F11F1111F1...F11F...........",
    "..........FF..FFFF1.F1.FFF..F1...F1.F1..........",
    "...........1F.F11F1.F1.F111.F1...F1.F1..........",
    ".........FFF.1F1.F1FFF.FFFF.FFFF.FFF.1..........",
    "..........111..1..1.111.1111.1111.111...........",
    "................................................",
};

constexpr Rows8 kLabelAmmo = {
    "................................................",
    "..............FF..F...F.F...F..FF...............",
    ".............F.1F.FF.FF1FF.FF1F.1F..............",
    ".............FFFF1F1F.F1F1F.F1F1.F1.............",
    ".............F11F1F1.1F1F1.1F1F1.F1.............",
    ".............F1.F1F1..F1F1..F1.FF.1.............",
    "..............1..1.1...1.1...1..11..............",
    "................................................",
};

constexpr Rows8 kLabelEnergy = {
    "................................................",
    "........FFFF.F..F.FFFF.FFF...FFF.F...F..........",
    "........F1111FF.F1F1111F11F.F.111.F.F.1.........",
    "........FFF..F1FF1FFF..FFF.1F1FF...F.1..........",
    "........F111.F1.F1F111.F1F1.F1.F1..F1...........",
    "........FFFF.F1.F1FFFF.F1.F..FFF1..F1...........",
    ".........1111.1..1.1111.1..1..111...1...........",
    "................................................",
};

// Only colour F is used, so the four bit planes are equal. Row 1, ".FF..FF.", gives 0x66 in bytes
// 2, 3, 18 and 19 of the tile.
constexpr Rows8 kHeart = {
    "........",
    ".FF..FF.",
    "FFFFFFFF",
    "FFFFFFFF",
    ".FFFFFF.",
    "..FFFF..",
    "...FF...",
    "........",
};

// Outline colour 2 sets plane 1 alone, while F sets all four. Row 1, "..2FF2..", therefore gives
// 0x3C in byte 3 but 0x18 in bytes 2, 18 and 19.
constexpr Rows8 kDiamond = {
    "...22...",
    "..2FF2..",
    ".2FFFF2.",
    "2FFFFFF2",
    "2FFFFFF2",
    ".2FFFF2.",
    "..2FF2..",
    "...22...",
};

// Power icon templates, one per "-alt" choice: '#' outline, '1' to '8' lit from that power
// level on, '.' clear. Levels 1 to 4 fill icons block 1, levels 5 to 8 block 2.
constexpr Rows16 aIconTemplates[kAltIconChoices] = {
    {   // bars
        "................",
        "....########....",
        "....#888888#....",
        "....#777777#....",
        "....#666666#....",
        "....#555555#....",
        "....#444444#....",
        "....#333333#....",
        "....#222222#....",
        "....#111111#....",
        "....########....",
        "................",
        "................",
        "................",
        "................",
        "................",
    },
    {   // ring of pips
        "................",
        "......####......",
        "....##1..2##....",
        "...#8......3#...",
        "..#..........#..",
        "..#..........#..",
        ".#7..........4#.",
        ".#............#.",
        ".#............#.",
        ".#6..........5#.",
        "..#..........#..",
        "..#..........#..",
        "...#........#...",
        "....##....##....",
        "......####......",
        "................",
    },
    {   // horizontal gauge
        "................",
        "................",
        "................",
        "................",
        "................",
        "################",
        "#11223344556677#",
        "#11223344556677#",
        "#88888888888888#",
        "################",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
    },
    {   // star
        ".......##.......",
        ".......18.......",
        "......#11#......",
        "......#22#......",
        "#######33#######",
        "#8877665544332#.",
        ".#87766554433#..",
        "..#776655443#...",
        "...#7665544#....",
        "...#66##554#....",
        "..#66#..#55#....",
        "..#6#....#5#....",
        ".#6#......#4#...",
        ".##........##...",
        "................",
        "................",
    },
};
// clang-format on

// Block of four 16x16 icons (levels first_level to first_level + 3) side by side.
constexpr TileBlock512 power_icon_block(const Rows16& shape, int first_level) {
    // Four icons of 16 pixels make 64 columns; 64 x 16 pixels at 4 bits each are the 512 bytes of
    // the result.
    constexpr std::size_t kWidth = 64;
    char pixels[16][kWidth] = {};
    for (int icon = 0; icon < 4; ++icon) {
        const int level = first_level + icon;
        for (std::size_t y = 0; y < 16; ++y) {
            for (std::size_t x = 0; x < 16; ++x) {
                const char c = shape[y][x];
                // A template character other than '#' or '1' to '8' stays clear.
                char colour = '.';
                if (c == '#') colour = '2';
                // A digit is lit once the icon's level reaches it and takes the shadow colour
                // before that. In a block starting at level 5, '6' gives '1' in the first icon and
                // 'F' in the other three; in a block starting at level 1 it gives '1' in all four.
                if (c >= '1' && c <= '8') colour = (c - '0') <= level ? 'F' : '1';
                // Icon 2, for example, lands in columns 32 to 47.
                pixels[y][static_cast<std::size_t>(icon) * 16 + x] = colour;
            }
        }
    }
    Rows16 rows{};
    // The views point into the local pixels array, which has no terminating zeros, so the length
    // is given explicitly. They must not outlive this call; pack_tiles turns them into bytes
    // before it returns.
    for (std::size_t y = 0; y < 16; ++y) rows[y] = std::string_view(pixels[y], kWidth);
    // Tiles are packed in reading order across the whole strip, so an icon's bytes are not
    // contiguous. Icon n has its upper half in tiles 2n and 2n + 1 and its lower half in tiles 2n
    // + 8 and 2n + 9, which is 256 bytes further on.
    return pack_tiles<kWidth, 16>(rows);
}

// Levels 1 to 4. Template digits 5 to 8 are never lit here. The order must match aIcons2, since
// one "-alt" choice indexes both.
constexpr TileBlock512 aIcons1[kAltIconChoices] = {
    power_icon_block(aIconTemplates[0], 1), power_icon_block(aIconTemplates[1], 1),
    power_icon_block(aIconTemplates[2], 1), power_icon_block(aIconTemplates[3], 1),
};
// Levels 5 to 8, so template digits 1 to 5 are lit in all four icons.
constexpr TileBlock512 aIcons2[kAltIconChoices] = {
    power_icon_block(aIconTemplates[0], 5), power_icon_block(aIconTemplates[1], 5),
    power_icon_block(aIconTemplates[2], 5), power_icon_block(aIconTemplates[3], 5),
};

}  // namespace

// Two tiles side by side. Colour 3 sets planes 0 and 1 only, so bytes 16 to 31 of each tile are
// zero. Row 3 gives 0x3F in bytes 6 and 7 of the left tile and 0xF8 in the same bytes of the right
// one.
constexpr TileBlock64 aHudWeaponArrow = pack_tiles<16, 8>(kArrow);
constexpr TileBlock192 aHudBlock1 = pack_tiles<48, 8>(kLabelArmor);
// Has the same type and size as aHudBlock1, so either can fill the same 192 bytes.
constexpr TileBlock192 aHudBlock1Row34 = pack_tiles<48, 8>(kLabelShield);
constexpr TileBlock192 aHudBlock2 = pack_tiles<48, 8>(kLabelAmmo);
constexpr TileBlock192 aHudBlock2Row34 = pack_tiles<48, 8>(kLabelEnergy);
constexpr TileBlock32 aHudBlock3 = pack_tiles<8, 8>(kHeart);
constexpr TileBlock32 aHudBlock4 = pack_tiles<8, 8>(kDiamond);

// These pointers are the only way to the icon tables from other files, since the tables themselves
// sit in the unnamed namespace. Valid indexes are 0 to 3.
const TileBlock512* const aWeaponPowerIcons1[kAltIconChoices] = {&aIcons1[0], &aIcons1[1],
                                                                 &aIcons1[2], &aIcons1[3]};
const TileBlock512* const aWeaponPowerIcons2[kAltIconChoices] = {&aIcons2[0], &aIcons2[1],
                                                                 &aIcons2[2], &aIcons2[3]};

}  // namespace talv
