// Picture data the patcher carries itself: the two cursor and font blocks, and the palette and
// map that go in front of the zone subtitle characters.
//
// The cursor and font blocks are 8 tiles of 8 x 8 pixels each, 4 bits per pixel, 4 bytes per
// pixel row, the left pixel in the high nibble. They are drawn here as text, one character per
// pixel ('.' is colour 0, '1' to 'F' colours 1 to 15), and packed at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace talv {

inline constexpr std::size_t kCursorFontBlockSize = 256;
inline constexpr std::size_t kZonePaletteSize = 32;
inline constexpr std::size_t kZoneMapSize = 256;

namespace picture_detail {

inline constexpr std::size_t kTileRowsChars = kCursorFontBlockSize * 2;  // one char per pixel

constexpr std::uint8_t pixel(char c) {
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;  // '.'
}

constexpr bool is_pixel(char c) {
    return c == '.' || (c >= '1' && c <= '9') || (c >= 'A' && c <= 'F');
}

constexpr bool all_pixels(const char (&rows)[kTileRowsChars + 1]) {
    for (std::size_t i = 0; i < kTileRowsChars; ++i) {
        if (!is_pixel(rows[i])) return false;
    }
    return true;
}

constexpr std::array<std::uint8_t, kCursorFontBlockSize> pack_tiles(
    const char (&rows)[kTileRowsChars + 1]) {
    std::array<std::uint8_t, kCursorFontBlockSize> block{};
    for (std::size_t i = 0; i < kCursorFontBlockSize; ++i) {
        block[i] = static_cast<std::uint8_t>(pixel(rows[2 * i]) << 4 | pixel(rows[2 * i + 1]));
    }
    return block;
}

// clang-format off
inline constexpr char kCursorRows[kTileRowsChars + 1] =
    // tile 0: arrow; its last row is the four bytes the handler also finds in the original
    "F......." "FF......" "FEF....." "FEEF...." "FEEEF..." "FEFF...." "FF.F...." ".B67.261"
    // tile 1: arrow, second frame
    "E......." "EE......" "EDE....." "EDDE...." "EDDDE..." "EDEE...." "EE.E...." "........"
    // tile 2: pointer right
    "........" "..F....." "..FF...." "FFFEF..." "FFFEEF.." "FFFEF..." "..FF...." "..F....."
    // tile 3: pointer down
    "........" "..FFF..." "..FFF..." "..FFF..." "FFEEEFF." ".FEEEF.." "..FEF..." "...F...."
    // tile 4: blinking box, on
    "FFFFFFFF" "F......F" "F.EEEE.F" "F.E..E.F" "F.E..E.F" "F.EEEE.F" "F......F" "FFFFFFFF"
    // tile 5: blinking box, off
    "FFFFFFFF" "F......F" "F......F" "F......F" "F......F" "F......F" "F......F" "FFFFFFFF"
    // tile 6: text end marker
    "........" "........" "..9999.." "..9AA9.." "..9AA9.." "..9999.." "........" "........"
    // tile 7: page marker
    "........" "...C...." "..CDC..." ".CDDDC.." "CDDDDDC." "........" "........" "........";

inline constexpr char kFontRows[kTileRowsChars + 1] =
    // tile 0: A
    "..FFF..." ".F...F.." ".F...F.." ".FFFFF.." ".F...F.." ".F...F.." ".F...F.." "........"
    // tile 1: B
    ".FFFF..." ".F...F.." ".F...F.." ".FFFF..." ".F...F.." ".F...F.." ".FFFF..." "........"
    // tile 2: C
    "..FFF..." ".F...F.." ".F......" ".F......" ".F......" ".F...F.." "..FFF..." "........"
    // tile 3: D
    ".FFFF..." ".F...F.." ".F...F.." ".F...F.." ".F...F.." ".F...F.." ".FFFF..." "........"
    // tile 4: E
    ".FFFFF.." ".F......" ".F......" ".FFFF..." ".F......" ".F......" ".FFFFF.." "........"
    // tile 5: F
    ".FFFFF.." ".F......" ".F......" ".FFFF..." ".F......" ".F......" ".F......" "........"
    // tile 6: full stop
    "........" "........" "........" "........" "........" "..FF...." "..FF...." "........"
    // tile 7: question mark
    "..FFF..." ".F...F.." ".....F.." "....F..." "...F...." "........" "...F...." "........";
// clang-format on

static_assert(all_pixels(kCursorRows) && all_pixels(kFontRows), "a tile row holds a non-pixel");

constexpr std::array<std::uint8_t, kZoneMapSize> build_zone_map() {
    std::array<std::uint8_t, kZoneMapSize> map{};
    std::size_t at = 0;
    auto put_cell = [&](std::uint16_t cell) {
        map[at++] = static_cast<std::uint8_t>(cell);
        map[at++] = static_cast<std::uint8_t>(cell >> 8);
    };
    for (std::uint16_t row = 0; row < 2; ++row) {
        // 2 blank cells, 36 numbered characters, 26 blank cells: 64 cells per row.
        for (int i = 0; i < 2; ++i) put_cell(0x0100);
        for (std::uint16_t i = 0; i < 36; ++i) {
            put_cell(static_cast<std::uint16_t>(0x0180 + row * 36 + i));
        }
        for (int i = 0; i < 26; ++i) put_cell(0x0100);
    }
    return map;
}

constexpr std::array<std::uint8_t, kZonePaletteSize> build_zone_palette() {
    // 16 colours: Y in the high byte, U and V in the high and low nibble of the low byte.
    // clang-format off
    constexpr std::uint16_t aColours[16] = {
        0x0088, 0x0A88, 0x1878, 0x2978, 0x3868, 0x4A69, 0x5E59, 0x6D59,
        0x7949, 0x8C49, 0x9B39, 0xA539, 0xB029, 0xC129, 0xCF19, 0xE119,
    };
    // clang-format on
    std::array<std::uint8_t, kZonePaletteSize> palette{};
    for (std::size_t i = 0; i < 16; ++i) {
        palette[2 * i] = static_cast<std::uint8_t>(aColours[i]);
        palette[2 * i + 1] = static_cast<std::uint8_t>(aColours[i] >> 8);
    }
    return palette;
}

}  // namespace picture_detail

inline constexpr std::array<std::uint8_t, kCursorFontBlockSize> aCursorFontBlock1 =
    picture_detail::pack_tiles(picture_detail::kCursorRows);
inline constexpr std::array<std::uint8_t, kCursorFontBlockSize> aCursorFontBlock2 =
    picture_detail::pack_tiles(picture_detail::kFontRows);

inline constexpr std::array<std::uint8_t, kZoneMapSize> aZoneSubtitleMap =
    picture_detail::build_zone_map();
inline constexpr std::array<std::uint8_t, kZonePaletteSize> aZoneSubtitlePalette =
    picture_detail::build_zone_palette();

// The handler places the first block where the original holds these bytes at its offset 28.
static_assert(aCursorFontBlock1[28] == 0x0B && aCursorFontBlock1[29] == 0x67 &&
              aCursorFontBlock1[30] == 0x02 && aCursorFontBlock1[31] == 0x61);

}  // namespace talv
