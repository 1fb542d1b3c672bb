// The four per-level tables of the level screen pass: one row per level section, the same
// keys (ISO offset of the section) in the same order, and a closing row with key 0. Addresses
// are RAM addresses of the level; RAM X of a section lies at ISO key + X.
#pragma once

#include <cstdint>

namespace talv {

inline constexpr int kLevelScreenRows = 35;

// Drives the pass.
struct LevelWeaponScreen {
    std::uint32_t key;
    std::uint32_t map_block;       // 416-byte weapon screen map
    std::uint32_t weapon_list;     // 40 weapon descriptions of 19 bytes
    std::uint32_t print_weapon;    // first instruction of PrintWeapon
    std::uint32_t weapon_button1;  // mov r0, r2
    std::uint32_t weapon_button2;  // add -8, sp (first instruction of a routine)
    std::uint8_t kelmorvin_list;   // non-0: the Kelmorvin weapon list file
};

// Sites A to H each hold a mov of a small constant into r7; the pass changes what follows.
struct LevelHudLocations {
    std::uint32_t key;
    std::uint32_t a, b, c, d, e, f, g, h;  // a == 0: no A group (b and e unused)
    std::uint32_t i;  // text colour at i + 10 (high byte) and i + 11 (low byte)
    std::uint32_t j;  // HUD blocks 1 and 2 at j + 0x540 and j + 0x740
    std::uint32_t k;  // HUD character data: weapon arrow at k + 0x200, icons and blocks 3, 4
};

struct LevelLoadDead {
    std::uint32_t key;
    std::uint32_t site;  // jal here and 0x18 bytes on; 0 = none
};

struct LevelRepairScreen {
    std::uint32_t key;
    std::uint32_t block;    // 94-byte repair layout block; 0 = no repair screen hooks
    std::uint32_t x, y, z;  // cmp/blt, and the first instructions of two routines
};

extern const LevelWeaponScreen aLevelWeaponScreen[kLevelScreenRows + 1];
extern const LevelHudLocations aLevelHudLocations[kLevelScreenRows + 1];
extern const LevelLoadDead aLevelLoadDead[kLevelScreenRows + 1];
extern const LevelRepairScreen aLevelRepairScreen[kLevelScreenRows + 1];

}  // namespace talv
