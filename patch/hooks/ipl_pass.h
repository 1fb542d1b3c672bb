// The IPL area (ISO 0x1000 to 0x8FFF, RAM 0x8000 to 0xFFFF) and the installation of the IPL
// patch into it: the credits line table, the IPL slide show and "patches/iplpatch.bin".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/whole_file.h"
#include "patch/patch_run.h"

namespace talv {

inline constexpr std::uint32_t kIplAreaIso = 0x1000;
inline constexpr std::uint32_t kIplAreaRam = 0x8000;  // RAM = ISO offset + 0x7000 in the area
inline constexpr std::size_t kIplAreaSize = 0x8000;

// Offsets from the area's first byte.
inline constexpr std::uint32_t kIplCreditsTableAt = 0x2900;  // RAM 0xA900
inline constexpr std::size_t kIplCreditsTableSize = 384 * 4;
inline constexpr std::uint32_t kIplSlideShowAt = 0x3000;     // RAM 0xB000
inline constexpr std::size_t kIplSlideShowRoom = 512;   // up to the patch
inline constexpr std::uint32_t kIplPatchAt = 0x3200;         // RAM 0xB200
inline constexpr std::size_t kIplPatchCapacity = 13568;      // ends at or before RAM 0xE700
inline constexpr std::uint32_t kIplUnlockFlagAt = kIplPatchAt + 0;  // "-unlock"
inline constexpr std::uint32_t kIplArmorFlagAt = kIplPatchAt + 2;   // "-armor"

inline constexpr char kIplPatchPath[] = "patches/iplpatch.bin";

// The IPL patch file as the pass and talv-edition's check read it. A file over the capacity is
// not read at all: its bytes are never needed.
struct IplPatchFile {
    WholeFileStatus status;
    std::vector<std::uint8_t> bytes;  // Loaded only
};
[[nodiscard]] IplPatchFile load_ipl_patch_file();

// True for a loaded file; otherwise prints the refusal of it (an unreadable file has no
// message of its own) and returns false.
[[nodiscard]] bool accept_ipl_patch(WholeFileStatus status);

// Installs the run's credits line table, the IPL slide show and the patch file with the flag
// bytes of the run's options. ipl_area addresses the area's first byte in the hackable view
// and must have kIplAreaSize bytes behind it. Prints its own message on failure (none for a
// short read of the file).
[[nodiscard]] bool install_ipl_patch(PatchRun& run, std::uint8_t* ipl_area);

}  // namespace talv
