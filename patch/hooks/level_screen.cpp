// The level screen pass: in each level section, the HUD, the weapon screen, the LoadDead calls
// and the repair screen are hooked into the IPL patch's routines and given English pictures.
// Section pointers: RAM address X of the level is index X.
#include <cstring>
#include <initializer_list>

#include "common/byte_order.h"
#include "common/output.h"
#include "hud_pictures.h"
#include "patch/driver/ipl_vectors.h"
#include "level_screen_blocks.h"
#include "level_screen_checks.h"
#include "level_screen_tables.h"
#include "patch/driver/v810.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "patch/text/weapon_strings.h"

namespace talv {

namespace {

constexpr int kLastRowOfOwnHud = 34;  // the one level with its own HUD blocks 1 and 2
constexpr int kFirstKelmorvinRow = 21;
constexpr int kLastKelmorvinRow = 27;

constexpr int kDefaultAltIcons = 1;
constexpr int kDefaultWeaponMenu = 5;

// Row `row` of a per-level table, or nullptr when the index is past its closing row.
template <typename Row, std::size_t N>
const Row* table_row(const Row (&table)[N], int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= N) return nullptr;
    return &table[row];
}

// The row of a per-level table that the pass's row and key name, or nullptr after printing
// that the table and the pass's key table disagree.
template <typename Row, std::size_t N>
const Row* keyed_row(const Row (&table)[N], const char* table_name, int row, std::uint32_t key) {
    const Row* found = table_row(table, row);
    if (found == nullptr || found->key != key) {
        out_printf("Mismatch between %s[] & aLevelScriptLocations[]!\nAborting!\n", table_name);
        return nullptr;
    }
    return found;
}

struct Extent {
    std::uint32_t at;
    std::size_t count;
};

// Every byte a step reads or writes must be inside the window, so a table row that reaches
// past it fails before anything is written.
[[nodiscard]] bool row_inside_window(const WindowPtrs& w, const char* table, int row,
                       std::initializer_list<Extent> extents) {
    for (const Extent& e : extents) {
        if (!w.contains(e.at, e.count)) {
            out_printf("%s[%d] reaches outside the level section window!\nAborting!\n", table,
                       row);
            return false;
        }
    }
    return true;
}

void put_jal(const WindowPtrs& w, std::uint32_t at, std::uint32_t target) {
    put_v810_word(w.hack(at), v810_jal(target, at));
}

void put_jr(const WindowPtrs& w, std::uint32_t at, std::uint32_t target) {
    put_v810_word(w.hack(at), v810_jr(target, at));
}

void put_nop_pair(const WindowPtrs& w, std::uint32_t at) {
    put_le16(w.hack(at), V810_NOP);
    put_le16(w.hack(at + 2), V810_NOP);
}

template <std::size_t N>
void put_block(const WindowPtrs& w, std::uint32_t at, const std::array<std::uint8_t, N>& block) {
    std::memcpy(w.hack(at), block.data(), N);
}

// The command line only stores choices in range; anything else falls back to the default.
int choice(std::int32_t value, int count, int fallback) {
    return value >= 0 && value < count ? static_cast<int>(value) : fallback;
}

// Halfwords the pass puts after the HUD sites' mov 2, r7 and mov 3, r7.
constexpr std::uint16_t kMov5R6 = 0x40C5;
constexpr std::uint16_t kMov9R6 = 0x40C9;
constexpr std::uint16_t kMov12R6 = 0x40CC;

}  // namespace

std::uint32_t level_screen_key(int row) {
    const LevelWeaponScreen* level = table_row(aLevelWeaponScreen, row);
    return level != nullptr ? level->key : 0;
}

namespace {

[[nodiscard]] bool hud_inside_window(const WindowPtrs& w, int row, const LevelHudLocations& hud) {
    const bool has_a = hud.a != 0;
    return row_inside_window(w, "aLevelHudLocations", row,
                             {{has_a ? hud.a : hud.c, 8}, {has_a ? hud.b : hud.c, 8},
                              {has_a ? hud.e : hud.c, 4}, {hud.c, 8}, {hud.d, 8},
                              {hud.f, 4}, {hud.g, 4}, {hud.h, 4}, {hud.i + 10, 2},
                              {hud.j + 0x540, 192}, {hud.j + 0x740, 192},
                              {hud.k + 0x200, 64}, {hud.k + 0x400, 512},
                              {hud.k + 0x920, 32}, {hud.k + 0x9E0, 32},
                              {hud.k + 0x1C00, 512}});
}

void hook_hud_sites(PatchRun& run, const WindowPtrs& w, const LevelHudLocations& hud) {
    if (hud.a != 0) {
        put_jal(w, hud.a + 4, kVectorHudSiteA);
        put_nop_pair(w, hud.b + 4);
        put_le16(w.hack(hud.e + 2), kMov5R6);
        run.nProcessorInstructions += 3;
    }
    put_le16(w.hack(hud.c + 2), kMov9R6);
    put_jal(w, hud.c + 4, kVectorHudSiteC);
    put_le16(w.hack(hud.d + 2), kMov9R6);
    put_nop_pair(w, hud.d + 4);
    put_le16(w.hack(hud.f + 2), kMov12R6);
    put_le16(w.hack(hud.g + 2), kMov12R6);
    put_le16(w.hack(hud.h + 2), kMov12R6);
    run.nProcessorInstructions += 7;
}

void place_hud_pictures(PatchRun& run, const WindowPtrs& w, int row, const LevelHudLocations& hud) {
    const int icons = choice(run.options.nAltIcons, kAltIconChoices, kDefaultAltIcons);
    const bool own_hud = row == kLastRowOfOwnHud;
    put_block(w, hud.k + 0x200, aHudWeaponArrow);
    put_block(w, hud.j + 0x540, own_hud ? aHudBlock1Row34 : aHudBlock1);
    put_block(w, hud.j + 0x740, own_hud ? aHudBlock2Row34 : aHudBlock2);
    put_block(w, hud.k + 0x1C00, *aWeaponPowerIcons1[icons]);
    put_block(w, hud.k + 0x400, *aWeaponPowerIcons2[icons]);
    put_block(w, hud.k + 0x920, aHudBlock3);
    put_block(w, hud.k + 0x9E0, aHudBlock4);
    // U and V first, then Y.
    w.hack(hud.i + 10)[0] = static_cast<std::uint8_t>(run.options.nTextColor >> 8);
    w.hack(hud.i + 11)[0] = static_cast<std::uint8_t>(run.options.nTextColor);
    run.nGraphicsDataGroups += 8;
}

}  // namespace

bool hack_hud_locations(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& w) {
    const LevelHudLocations* hud = keyed_row(aLevelHudLocations, "aLevelHudLocations", row, key);
    if (hud == nullptr || !hud_inside_window(w, row, *hud)) return false;
    if (!original_holds_all(w, hud_site_checks(*hud))) {
        out_printf("The \"HUDLocations\" aren't where they should be!\nAborting!\n");
        return false;
    }
    hook_hud_sites(run, w, *hud);
    // The arrow is the one picture whose old bytes are known; it shows the HUD data is there.
    if (!original_holds(w, weapon_arrow_check(*hud))) {
        out_printf("The \"HudWeaponArrow\" data isn't where it should be!\nAborting!\n");
        return false;
    }
    place_hud_pictures(run, w, row, *hud);
    return true;
}

bool hack_weapon_screen(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& w) {
    const LevelWeaponScreen* level = keyed_row(aLevelWeaponScreen, "aLevelWeaponScreen", row, key);
    if (level == nullptr) return false;
    if (!row_inside_window(w, "aLevelWeaponScreen", row,
                           {{level->print_weapon, 4}, {level->map_block, kWeaponScreenMapSize},
                            {level->weapon_button1, 2}, {level->weapon_button2, 2},
                            {level->weapon_list, kWeaponListSize}})) {
        return false;
    }

    if (!original_holds(w, print_weapon_check(*level))) {
        out_printf("The \"PrintWeapon\" code isn't where it should be!\nAborting!\n");
        return false;
    }
    put_jr(w, level->print_weapon, kVectorPrintWeapon);
    run.nProcessorInstructions += 1;

    std::array<std::uint8_t, kWeaponScreenMapSize> map = aWeaponScreenMap;
    const MapRow& label =
        aWeaponMenuLabels[choice(run.options.nWeaponMenu, kWeaponMenuChoices, kDefaultWeaponMenu)];
    std::memcpy(map.data() + kWeaponMenuMapRow * kMapRowBytes, label.data(), kMapRowBytes);
    put_block(w, level->map_block, map);
    run.nTextStringGroups += 1;

    if (!original_holds_all(w, weapon_button_checks(*level))) {
        out_printf("The \"WeaponButton\" code isn't where it should be!\nAborting!\n");
        return false;
    }
    put_le16(w.hack(level->weapon_button1), 0x0000);  // mov r0, r0
    put_le16(w.hack(level->weapon_button2), 0x181F);  // jmp [r31]: the routine returns at once
    run.nProcessorInstructions += 2;
    run.nTextStringGroups += 1;

    return read_weapon_str_file(run, 
        level->kelmorvin_list != 0 ? kWeaponStringsKelmorvin : kWeaponStringsAnime,
        w.hack_span(level->weapon_list, kWeaponListSize));
}

bool hack_load_dead(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& w) {
    // Its message has always named the repair screen's table; users know that text.
    const LevelLoadDead* level = keyed_row(aLevelLoadDead, "aLevelRepairScreen", row, key);
    if (level == nullptr) return false;
    if (level->site == 0) return true;
    if (!row_inside_window(w, "aLevelLoadDead", row, {{level->site, 0x1C}})) return false;

    if (!original_holds_all(w, load_dead_checks(*level))) {
        out_printf("The \"LoadDead\" code isn't where it should be!\nAborting!\n");
        return false;
    }
    const bool kelmorvin = row >= kFirstKelmorvinRow && row <= kLastKelmorvinRow;
    put_jal(w, level->site, kelmorvin ? kVectorLoadDeadLate : kVectorLoadDead);
    put_jal(w, level->site + 0x18, kVectorLoadDeadPlus18);
    run.nProcessorInstructions += 2;
    return true;
}

bool hack_repair_screen(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& w) {
    const LevelRepairScreen* level = keyed_row(aLevelRepairScreen, "aLevelRepairScreen", row, key);
    if (level == nullptr) return false;
    if (level->block == 0) return true;
    if (!row_inside_window(w, "aLevelRepairScreen", row,
                           {{level->x, 4}, {level->y, 4}, {level->z, 4},
                            {level->block, kRepairLayoutSize}})) {
        return false;
    }

    if (!original_holds_all(w, repair_checks(*level))) {
        out_printf("The \"PrintRepair\" code isn't where it should be!\nAborting!\n");
        return false;
    }
    put_jal(w, level->x, kVectorRepairScreen1);
    put_jr(w, level->y, kVectorRepairScreen2);
    put_jr(w, level->z, kVectorRepairScreen3);
    run.nProcessorInstructions += 3;
    put_block(w, level->block, aRepairLayoutBlock);
    run.nTextStringGroups += 1;
    return true;
}

}  // namespace talv
