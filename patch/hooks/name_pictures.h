// The name picture pass: seven picture blocks that show the name Kelmorvin get an English
// palette and characters from "bitmaps/subtitle-s<n>.rgb" and ".chr".
#pragma once

#include <cstddef>
#include <cstdint>

namespace talv {

struct KelmorvinNameLocation {
    std::uint32_t key;         // ISO offset of the name picture block; 0 ends the table
    const char* palette_file;  // ".rgb", up to kNamePaletteCapacity bytes
    const char* char_file;     // ".chr", up to kNameCharsCapacity bytes
};

inline constexpr int kKelmorvinNameRows = 7;
extern const KelmorvinNameLocation aKelmorvinNameLocations[kKelmorvinNameRows + 1];

inline constexpr std::size_t kNameBlockSize = 0x6800;
inline constexpr std::size_t kNamePaletteCapacity = 1024;
inline constexpr std::size_t kNameCharsCapacity = 8192;

// Where the pictures land inside a block: 32 palette bytes, then three 1024-byte pieces of the
// character file.
inline constexpr std::uint32_t kNamePaletteAt = 0x2A20;
inline constexpr std::size_t kNamePaletteUsed = 32;
inline constexpr std::uint32_t aNameCharsAt[3] = {0x2A40, 0x6000, 0x6400};
inline constexpr std::size_t kNameCharsPiece = 1024;

// The buffers every row loads into. A file shorter than the part used leaves the rest as the
// previous row left it; row 0 starts them at 0.
extern std::uint8_t g_aNamePalette[kNamePaletteCapacity];
extern std::uint8_t g_aNameCharacters[kNameCharsCapacity];

}  // namespace talv
