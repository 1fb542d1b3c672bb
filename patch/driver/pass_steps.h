// The steps the patch run hands its windows to. Each lives with the code it belongs to:
// level dialogue in patch/text/, the level screen, video fix, name pictures and IPL in
// patch/hooks/. A per-level table's key function gives row i's ISO offset, 0 past the last row.
#pragma once

#include <cstdint>

#include "common/track_pair.h"

namespace talv {

// pass 4
[[nodiscard]] std::uint32_t level_dialogue_key(int row);
[[nodiscard]] bool patch_level_dialogue(int row, std::uint32_t key, const WindowPtrs& section);

// pass 5, four steps per row in this order
[[nodiscard]] std::uint32_t level_screen_key(int row);
[[nodiscard]] bool hack_hud_locations(int row, std::uint32_t key, const WindowPtrs& section);
[[nodiscard]] bool hack_weapon_screen(int row, std::uint32_t key, const WindowPtrs& section);
[[nodiscard]] bool hack_load_dead(int row, std::uint32_t key, const WindowPtrs& section);
[[nodiscard]] bool hack_repair_screen(int row, std::uint32_t key, const WindowPtrs& section);

// pass 6 (RAM pointers)
[[nodiscard]] std::uint32_t video_fix_key(int row);
[[nodiscard]] bool hack_video_section(const WindowPtrs& ram, int row);

// pass 11
[[nodiscard]] std::uint32_t name_picture_key(int row);
[[nodiscard]] bool hack_kelmorvin_name(int row, std::uint32_t key, const WindowPtrs& section);

// pass 14: restore the IPL area and install the IPL patch (section pointers at ISO 0x1000)
[[nodiscard]] bool patch_ipl_area(const WindowPtrs& section);

}  // namespace talv
