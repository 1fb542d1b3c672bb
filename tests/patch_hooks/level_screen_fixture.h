// Buffers standing in for one level section window of both tracks, and the original bytes
// each level screen step checks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/track_pair.h"
#include "patch/hooks/level_screen_tables.h"

namespace talv::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kUntouched = 0xEE;  // what the hackable buffer starts as

// Section form: index X is byte X. The level screen pass maps 0x180000 bytes from the key.
struct SectionBuffers {
    // The original side starts as zeros and the hackable side as kUntouched, so a test can tell a
    // written byte from one left alone. A write of 0xEE itself would not show.
    explicit SectionBuffers(std::size_t size = 0x180000)
        : original(size, 0x00), hackable(size, kUntouched) {}
    // The pointers lead into this object's own vectors, so the object must outlive their use and
    // neither vector may be resized meanwhile.
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0, original.size()}; }
    // Changes the original side only. There is no bounds check: at plus the number of bytes must
    // stay within the buffer.
    void put(std::uint32_t at, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), original.begin() + at);
    }
    Bytes hack(std::uint32_t at, std::size_t n) const {
        return {hackable.begin() + at, hackable.begin() + at + static_cast<std::ptrdiff_t>(n)};
    }
    bool hack_untouched() const {
        for (std::uint8_t b : hackable) {
            if (b != kUntouched) return false;
        }
        return true;
    }
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> hackable;
};

inline void plant_hud(SectionBuffers& s, int row) {
    const LevelHudLocations& hud = aLevelHudLocations[row];
    // A zero in hud.a marks a row without the a, b and e sites. Without this test their bytes
    // would land at offset 0 of the section.
    if (hud.a != 0) {
        s.put(hud.a, {0xE2, 0x40});
        s.put(hud.b, {0xE3, 0x40});
        s.put(hud.e, {0xE2, 0x40});
    }
    s.put(hud.c, {0xE2, 0x40});
    s.put(hud.d, {0xE3, 0x40});
    for (std::uint32_t site : {hud.f, hud.g, hud.h}) s.put(site, {0xE2, 0x40});
    s.put(hud.k + 0x200, {0x00, 0x00, 0x01, 0x01});
}

// Unlike the other planters this one has no test for a zero site, so it plants whatever offsets
// the row holds.
inline void plant_weapon_screen(SectionBuffers& s, int row) {
    const LevelWeaponScreen& level = aLevelWeaponScreen[row];
    s.put(level.print_weapon, {0x63, 0xA4, 0xE4, 0xFF});
    s.put(level.weapon_button1, {0x40, 0x00});
    s.put(level.weapon_button2, {0x78, 0x44});
}

// A zero site means there is nothing to plant for the row. Otherwise the same two bytes go in
// twice, 0x18 bytes apart.
inline void plant_load_dead(SectionBuffers& s, int row) {
    const std::uint32_t site = aLevelLoadDead[row].site;
    if (site == 0) return;
    s.put(site, {0x00, 0xAC});
    s.put(site + 0x18, {0x00, 0xAC});
}

inline void plant_repair(SectionBuffers& s, int row) {
    const LevelRepairScreen& level = aLevelRepairScreen[row];
    // The block field decides for the whole row, although the bytes are planted at x, y and z.
    if (level.block == 0) return;
    s.put(level.x, {0x4C, 0x0F, 0x5A, 0x8D});
    s.put(level.y, {0x63, 0xA4, 0xEC, 0xFF});
    s.put(level.z, {0x63, 0xA4, 0xDC, 0xFF});
}

// One row number indexes all four tables, so their rows must describe the same level in the same
// order.
inline void plant_level(SectionBuffers& s, int row) {
    plant_hud(s, row);
    plant_weapon_screen(s, row);
    plant_load_dead(s, row);
    plant_repair(s, row);
}

}  // namespace talv::test
