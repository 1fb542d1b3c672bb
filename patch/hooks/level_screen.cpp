#include "patch/driver/pass_steps.h"

namespace talv {

// Placeholder until the level screen pass lands: no rows, so the pass maps nothing.
std::uint32_t level_screen_key(int) { return 0; }
bool hack_hud_locations(int, std::uint32_t, const WindowPtrs&) { return true; }
bool hack_weapon_screen(int, std::uint32_t, const WindowPtrs&) { return true; }
bool hack_load_dead(int, std::uint32_t, const WindowPtrs&) { return true; }
bool hack_repair_screen(int, std::uint32_t, const WindowPtrs&) { return true; }

}  // namespace talv
