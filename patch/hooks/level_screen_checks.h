// What each step of the level screen pass compares before it writes, at RAM addresses of the
// level (the index of its window), from the row of its per-level table.
#pragma once

#include <array>
#include <vector>

#include "level_screen_tables.h"
#include "patch/driver/place_check.h"

namespace talv {

// Sites C, D, F, G, H, then A, B, E where the row has an A group.
[[nodiscard]] std::vector<PlaceCheck> hud_site_checks(const LevelHudLocations& hud);
// The weapon arrow, the one HUD picture whose old bytes are known.
[[nodiscard]] PlaceCheck weapon_arrow_check(const LevelHudLocations& hud);

[[nodiscard]] PlaceCheck print_weapon_check(const LevelWeaponScreen& level);
[[nodiscard]] std::array<PlaceCheck, 2> weapon_button_checks(const LevelWeaponScreen& level);

// None where the row has no LoadDead site.
[[nodiscard]] std::vector<PlaceCheck> load_dead_checks(const LevelLoadDead& level);
// None where the row has no repair screen.
[[nodiscard]] std::vector<PlaceCheck> repair_checks(const LevelRepairScreen& level);

}  // namespace talv
