// Stand-in share: HUD, weapon screen, LoadDead, repair and video fix sites.
#include <filesystem>
#include <string>

#include "contributions.h"
#include "patch/hooks/level_screen_tables.h"
#include "patch/hooks/video_fix.h"

namespace talv::standin {

namespace {

// Filler first, then the bytes the check reads on top of it, so the bytes a pass rewrites
// around a check differ from what it writes.
void plant_site(TrackImage& track, std::uint32_t iso, std::uint32_t filler,
                std::initializer_list<std::uint8_t> check, std::uint32_t seed) {
    track.fill_pattern(iso, filler, seed);
    track.put(iso, check);
}

void plant_level(TrackImage& track, int row) {
    const LevelWeaponScreen& weapons = aLevelWeaponScreen[row];
    const LevelHudLocations& hud = aLevelHudLocations[row];
    const LevelLoadDead& load_dead = aLevelLoadDead[row];
    const LevelRepairScreen& repair = aLevelRepairScreen[row];
    const std::uint32_t key = weapons.key;
    const auto seed = static_cast<std::uint32_t>(row * 64);

    // HUD: mov 2, r7 / mov 3, r7 with the instructions the pass rewrites after them.
    if (hud.a != 0) {
        plant_site(track, key + hud.a, 8, {0xE2, 0x40}, seed + 1);
        plant_site(track, key + hud.b, 8, {0xE3, 0x40}, seed + 2);
        plant_site(track, key + hud.e, 4, {0xE2, 0x40}, seed + 3);
    }
    plant_site(track, key + hud.c, 8, {0xE2, 0x40}, seed + 4);
    plant_site(track, key + hud.d, 8, {0xE3, 0x40}, seed + 5);
    plant_site(track, key + hud.f, 4, {0xE2, 0x40}, seed + 6);
    plant_site(track, key + hud.g, 4, {0xE2, 0x40}, seed + 7);
    plant_site(track, key + hud.h, 4, {0xE2, 0x40}, seed + 8);
    plant_site(track, key + hud.k + 0x200, 64, {0x00, 0x00, 0x01, 0x01}, seed + 9);
    track.fill_pattern(key + hud.i + 10, 2, seed + 10);

    // Weapon screen; the old weapon list's 19th bytes must survive the English one.
    plant_site(track, key + weapons.print_weapon, 4, {0x63, 0xA4, 0xE4, 0xFF}, seed + 11);
    track.put(key + weapons.weapon_button1, {0x40, 0x00});
    track.put(key + weapons.weapon_button2, {0x78, 0x44});
    track.fill_pattern(key + weapons.weapon_list, 40 * 19, seed + 12);

    if (load_dead.site != 0) {
        plant_site(track, key + load_dead.site, 4, {0x00, 0xAC}, seed + 13);
        plant_site(track, key + load_dead.site + 0x18, 4, {0x00, 0xAC}, seed + 14);
    }
    if (repair.block != 0) {
        track.put(key + repair.x, {0x4C, 0x0F, 0x5A, 0x8D});
        track.put(key + repair.y, {0x63, 0xA4, 0xEC, 0xFF});
        track.put(key + repair.z, {0x63, 0xA4, 0xDC, 0xFF});
    }
}

// Either half of the video code is enough; rows 2 and 4 carry only one, as a patched-over
// or relocated copy would.
void plant_video_section(TrackImage& track, int row) {
    const VideoHackLocation& section = aVideoHackLocations[row];
    const std::uint32_t jump = section.key + section.jump_site - 0x10000;
    const std::uint32_t call = section.key + section.call_site - 0x10000;
    const auto seed = static_cast<std::uint32_t>(0x4000 + row * 8);
    track.fill_pattern(jump, 4, seed);
    track.fill_pattern(call, 4, seed + 1);
    if (row != 2) track.put(jump, {0xC0, 0xF3});
    if (row != 4) track.put(call + 2, {0x04, 0x02});
    if (section.bg2_site != 0) track.put(section.key + section.bg2_site - 0x10000, {0x8A, 0x00});
}

// 40 descriptions of at most 18 ASCII bytes, in the script form: a byte-order mark, braces.
std::string weapon_list_text(const char* flavour) {
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string for an overlapping
    // copy (a false -Wrestrict).
    std::string text = "\xEF\xBB\xBF; Stand-in weapon descriptions (";
    text.append(flavour).append(")\r\n");
    for (int n = 1; n <= 40; ++n) {
        text.append("{").append(flavour).append(" weapon ").append(std::to_string(n)).append("}\r\n");
    }
    return text;
}

// The text inputs' share may already have written the lists; keep theirs.
void write_weapon_list(const WorkFolder& work, const char* relative, const char* flavour) {
    if (std::filesystem::exists(work.path() / relative)) return;
    work.write_text(relative, weapon_list_text(flavour));
}

}  // namespace

void plant_level_screen(TrackImage& original, const WorkFolder& work) {
    for (int row = 0; row < kLevelScreenRows; ++row) plant_level(original, row);
    for (int row = 0; row < kVideoHackRows; ++row) plant_video_section(original, row);
    write_weapon_list(work, "text/weapon-strings-anime.txt", "Anime");
    write_weapon_list(work, "text/weapon-strings-kelmorvin.txt", "Kelm");
}

}  // namespace talv::standin
