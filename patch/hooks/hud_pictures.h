// Character data the level screen pass places into each level's HUD: 8x8 tiles of 4-bit
// pixels, 32 bytes each. The pictures are drawn as text in hud_pictures.cpp and packed at
// compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talv {

inline constexpr std::size_t kTileBytes = 32;
inline constexpr int kAltIconChoices = 4;  // "-alt1" to "-alt4"

using TileBlock64 = std::array<std::uint8_t, 64>;
using TileBlock192 = std::array<std::uint8_t, 192>;
using TileBlock512 = std::array<std::uint8_t, 512>;
using TileBlock32 = std::array<std::uint8_t, 32>;

// Pixel text: '.' is colour 0, '0'-'9' and 'A'-'F' the colour with that hex value. A picture
// of W x H pixels (both multiples of 8) becomes W * H / 2 bytes, tiles in reading order. Each
// tile stores, per pixel row r, bit planes 0 and 1 at bytes 2r and 2r + 1 and bit planes 2 and
// 3 at bytes 16 + 2r and 17 + 2r; the leftmost pixel is bit 7.
constexpr int pixel_colour(char c) {
    if (c == '.') return 0;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw "a pixel must be '.', a digit or A to F";  // stops the compile
}

template <std::size_t Width, std::size_t Height>
constexpr std::array<std::uint8_t, Width * Height / 2> pack_tiles(
    const std::array<std::string_view, Height>& rows) {
    static_assert(Width % 8 == 0 && Height % 8 == 0, "whole tiles only");
    std::array<std::uint8_t, Width * Height / 2> out{};
    for (std::size_t y = 0; y < Height; ++y) {
        if (rows[y].size() != Width) throw "every pixel row has the picture's width";
    }
    std::size_t tile = 0;
    for (std::size_t ty = 0; ty < Height / 8; ++ty) {
        for (std::size_t tx = 0; tx < Width / 8; ++tx, ++tile) {
            for (std::size_t r = 0; r < 8; ++r) {
                for (std::size_t x = 0; x < 8; ++x) {
                    const int colour = pixel_colour(rows[ty * 8 + r][tx * 8 + x]);
                    const auto bit = static_cast<std::uint8_t>(0x80u >> x);
                    std::uint8_t* t = out.data() + tile * kTileBytes;
                    if (colour & 1) t[2 * r] |= bit;
                    if (colour & 2) t[2 * r + 1] |= bit;
                    if (colour & 4) t[16 + 2 * r] |= bit;
                    if (colour & 8) t[17 + 2 * r] |= bit;
                }
            }
        }
    }
    return out;
}

extern const TileBlock64 aHudWeaponArrow;
extern const TileBlock192 aHudBlock1;       // every level but the last row's
extern const TileBlock192 aHudBlock1Row34;
extern const TileBlock192 aHudBlock2;
extern const TileBlock192 aHudBlock2Row34;
extern const TileBlock32 aHudBlock3;
extern const TileBlock32 aHudBlock4;

// Indexed by the "-alt" choice.
extern const TileBlock512* const aWeaponPowerIcons1[kAltIconChoices];  // at K + 0x1C00
extern const TileBlock512* const aWeaponPowerIcons2[kAltIconChoices];  // at K + 0x400

}  // namespace talv
