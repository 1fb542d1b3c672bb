#include "level_screen_checks.h"

namespace talv {

namespace {

PlaceCheck mov2_r7(std::uint32_t at) { return place_check(at, {0xE2, 0x40}); }
PlaceCheck mov3_r7(std::uint32_t at) { return place_check(at, {0xE3, 0x40}); }

}  // namespace

std::vector<PlaceCheck> hud_site_checks(const LevelHudLocations& hud) {
    std::vector<PlaceCheck> checks = {mov2_r7(hud.c), mov3_r7(hud.d), mov2_r7(hud.f),
                                      mov2_r7(hud.g), mov2_r7(hud.h)};
    if (hud.a != 0) checks.insert(checks.end(), {mov2_r7(hud.a), mov3_r7(hud.b), mov2_r7(hud.e)});
    return checks;
}

PlaceCheck weapon_arrow_check(const LevelHudLocations& hud) {
    return place_check(hud.k + 0x200, {0x00, 0x00, 0x01, 0x01});
}

PlaceCheck print_weapon_check(const LevelWeaponScreen& level) {
    // addi -28, sp, sp: PrintWeapon's first instruction, taken over whole by the new routine.
    return place_check(level.print_weapon, {0x63, 0xA4, 0xE4, 0xFF});
}

std::array<PlaceCheck, 2> weapon_button_checks(const LevelWeaponScreen& level) {
    // mov r0, r2 and add -8, sp
    return {place_check(level.weapon_button1, {0x40, 0x00}),
            place_check(level.weapon_button2, {0x78, 0x44})};
}

std::vector<PlaceCheck> load_dead_checks(const LevelLoadDead& level) {
    if (level.site == 0) return {};
    // The first halves of two forward jal instructions.
    return {place_check(level.site, {0x00, 0xAC}), place_check(level.site + 0x18, {0x00, 0xAC})};
}

std::vector<PlaceCheck> repair_checks(const LevelRepairScreen& level) {
    if (level.block == 0) return {};
    // cmp r12, r26 + blt; addi -20, sp, sp; addi -36, sp, sp
    return {place_check(level.x, {0x4C, 0x0F, 0x5A, 0x8D}),
            place_check(level.y, {0x63, 0xA4, 0xEC, 0xFF}),
            place_check(level.z, {0x63, 0xA4, 0xDC, 0xFF})};
}

}  // namespace talv
