// Units of the track shared by both programs.
#pragma once

#include <cstdint>

namespace talv {

inline constexpr std::uint32_t kSectorSize = 2048;
inline constexpr std::uint32_t kRamBase = 0x10000;  // RAM address of a program image's first byte

}  // namespace talv
