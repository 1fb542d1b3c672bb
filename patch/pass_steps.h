// The steps the patch run (patch/driver/patch_passes.cpp) hands its windows to. Each lives
// with the code it belongs to: level dialogue in patch/text/, the level screen, video fix,
// name pictures and IPL in patch/hooks/. A per-level table's key function gives row i's ISO
// offset, 0 past the last row.
#pragma once

#include <cstdint>

namespace talv {

struct PatchRun;
struct WindowPtrs;

// pass 4
[[nodiscard]] std::uint32_t level_dialogue_key(int row);
[[nodiscard]] bool patch_level_dialogue(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section);

// pass 5, four steps per row in this order
[[nodiscard]] std::uint32_t level_screen_key(int row);
[[nodiscard]] bool hack_hud_locations(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section);
[[nodiscard]] bool hack_weapon_screen(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section);
[[nodiscard]] bool hack_load_dead(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section);
[[nodiscard]] bool hack_repair_screen(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section);

// pass 6 (RAM pointers)
[[nodiscard]] std::uint32_t video_fix_key(int row);
[[nodiscard]] bool hack_video_section(PatchRun& run, const WindowPtrs& ram, int row);

// pass 11
[[nodiscard]] std::uint32_t name_picture_key(int row);
[[nodiscard]] bool hack_kelmorvin_name(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section);

// pass 14: restore the IPL area and install the IPL patch (section pointers at ISO 0x1000)
[[nodiscard]] bool patch_ipl_area(PatchRun& run, const WindowPtrs& section);

}  // namespace talv
