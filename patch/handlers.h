// Handler records' functions used by the patch lists (patch/driver/patch_plan.cpp), with the
// code they belong to. Declared here, above the folders, so the lists and the code that
// defines them may both include it.
#pragma once

namespace talv {

struct PatchRecord;
struct PatchRun;
struct WindowPtrs;

// patch/hooks/graphics.cpp
[[nodiscard]] bool hack_cursor_and_font(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool read_titlescreen_file(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool read_zone_subtitles_file(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);

// patch/text/weapon_strings.cpp
[[nodiscard]] bool read_weapon_str_anime(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);

// patch/text/credits.cpp
[[nodiscard]] bool read_credits_str_file(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);

// patch/text/slideshow.cpp
[[nodiscard]] bool read_intro_slideshow(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);

}  // namespace talv
