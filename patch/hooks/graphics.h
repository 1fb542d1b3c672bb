// Picture placements made by handler records of the patch lists (the handlers themselves are
// declared with the other handlers in patch/handlers.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "patch/driver/place_check.h"

namespace talv {

inline constexpr char kTitleScreenPath[] = "bitmaps/TitleScreen.swd";
inline constexpr std::size_t kTitleScreenCapacity = 78438;

inline constexpr char kZoneSubtitlesPath[] = "bitmaps/zones.chr";
inline constexpr std::size_t kZoneSubtitlesCapacity = 0x3F00;
inline constexpr std::uint32_t kZoneMapBefore = 0x100;      // map starts this far before the site
inline constexpr std::uint32_t kZonePaletteBefore = 0x120;  // palette starts this far before it

// hack_cursor_and_font: the area it clears, where its blocks go, and the font code it expects.
inline constexpr std::size_t kCursorFontAreaSize = 0x4000;
inline constexpr std::uint32_t kCursorFontBlock1At = 0x40;
inline constexpr std::uint32_t kCursorFontBlock2At = 0x240;
inline constexpr std::uint32_t kCursorFontCheckAt = 0x5C;
inline constexpr std::uint8_t aCursorFontCheck[4] = {0x0B, 0x67, 0x02, 0x61};

// The font code it compares besides its record's check bytes, for a record at site.
constexpr PlaceCheck cursor_font_check(std::uint32_t site) {
    return place_check(site + kCursorFontCheckAt, {aCursorFontCheck[0], aCursorFontCheck[1],
                                                   aCursorFontCheck[2], aCursorFontCheck[3]});
}

}  // namespace talv
