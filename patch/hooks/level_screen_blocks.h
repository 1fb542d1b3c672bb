// The weapon screen map with its menu labels, and the repair screen's layout block: the
// English layouts the level screen pass writes into every level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace talv {

inline constexpr std::size_t kMapCells = 16;                  // cells per map row
inline constexpr std::size_t kMapRows = 13;
inline constexpr std::size_t kMapRowBytes = kMapCells * 2;    // 16-bit little-endian cells
inline constexpr std::size_t kWeaponScreenMapSize = kMapRows * kMapRowBytes;  // 416
inline constexpr std::size_t kWeaponMenuMapRow = 7;           // the row "-wpn" chooses
inline constexpr int kWeaponMenuChoices = 7;                  // "-wpn1" to "-wpn7"
inline constexpr std::size_t kRepairLayoutSize = 94;

using MapRow = std::array<std::uint8_t, kMapRowBytes>;

// Row 7 holds the label of the default "-wpn" choice; hack_weapon_screen puts in the chosen one.
extern const std::array<std::uint8_t, kWeaponScreenMapSize> aWeaponScreenMap;
extern const MapRow aWeaponMenuLabels[kWeaponMenuChoices];
extern const std::array<std::uint8_t, kRepairLayoutSize> aRepairLayoutBlock;

}  // namespace talv
