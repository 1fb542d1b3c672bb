// Weapon description lists: 40 fixed-width records of English text from a list file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "patch/patch_run.h"

namespace talv {

inline constexpr char kWeaponStringsAnime[] = "text/weapon-strings-anime.txt";
inline constexpr char kWeaponStringsKelmorvin[] = "text/weapon-strings-kelmorvin.txt";

inline constexpr std::size_t kWeaponRecords = 40;
inline constexpr std::size_t kWeaponRecordSize = 19;  // 18 text bytes, then one kept byte
inline constexpr std::size_t kWeaponTextSize = 18;
inline constexpr std::size_t kWeaponListSize = kWeaponRecords * kWeaponRecordSize;  // 760

// Compiles the list file at path into list, the 760 bytes of the hackable view from the first
// record on (a shorter span is refused with a message before anything is read). Byte 18 of each
// record is left alone. On success adds 1 to the run's text-group counter.
[[nodiscard]] bool read_weapon_str_file(PatchRun& run, const char* path, std::span<std::uint8_t> list);

// The handler read_weapon_str_anime is declared in patch/handlers.h.

}  // namespace talv
