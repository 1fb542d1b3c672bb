// Handler records' functions used by the patch lists, with the code they belong to.
#pragma once

#include "patch_record.h"

namespace talv {

// patch/hooks/graphics.cpp
[[nodiscard]] bool hack_cursor_and_font(const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool read_titlescreen_file(const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool read_zone_subtitles_file(const PatchRecord& record, const WindowPtrs& window);

// patch/text/weapon_strings.cpp
[[nodiscard]] bool read_weapon_str_anime(const PatchRecord& record, const WindowPtrs& window);

// patch/text/credits.cpp
[[nodiscard]] bool read_credits_str_file(const PatchRecord& record, const WindowPtrs& window);

// patch/text/slideshow.cpp
[[nodiscard]] bool read_intro_slideshow(const PatchRecord& record, const WindowPtrs& window);

}  // namespace talv
