// The name picture pass: seven picture blocks that show the name Kelmorvin get an English
// palette and characters from "bitmaps/subtitle-s<n>.rgb" and ".chr".
#pragma once

#include <cstddef>
#include <cstdint>

#include "patch/patch_run.h"

namespace talv {

struct KelmorvinNameLocation {
    std::uint32_t key;         // ISO offset of the name picture block; 0 ends the table
    const char* palette_file;  // ".rgb", up to kNamePaletteCapacity bytes
    const char* char_file;     // ".chr", up to kNameCharsCapacity bytes
};

inline constexpr int kKelmorvinNameRows = 7;
extern const KelmorvinNameLocation aKelmorvinNameLocations[kKelmorvinNameRows + 1];

inline constexpr std::size_t kNameBlockSize = 0x6800;
// kNamePaletteCapacity and kNameCharsCapacity size the run's buffers (patch/patch_run.h).

// Where the pictures land inside a block: 32 palette bytes, then three 1024-byte pieces of the
// character file.
inline constexpr std::uint32_t kNamePaletteAt = 0x2A20;
inline constexpr std::size_t kNamePaletteUsed = 32;
inline constexpr std::uint32_t aNameCharsAt[3] = {0x2A40, 0x6000, 0x6400};
inline constexpr std::size_t kNameCharsPiece = 1024;

// Every row loads into the run's buffers aNamePalette and aNameCharacters.

}  // namespace talv
