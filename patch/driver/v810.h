// NEC V810 encodings used by every hook the patcher writes.
#pragma once

#include <cstdint>

namespace talv {

inline constexpr std::uint16_t V810_NOP = 0x9A00;

// Displacements are 26 bits from the instruction's own address; the subtraction wraps so a
// backward jump keeps its sign.
constexpr std::uint32_t v810_jr(std::uint32_t target, std::uint32_t at) {
    return 0xA8000000u | ((target - at) & 0x03FFFFFFu);
}

constexpr std::uint32_t v810_jal(std::uint32_t target, std::uint32_t at) {
    return 0xAC000000u | ((target - at) & 0x03FFFFFFu);
}

// High halfword first, each halfword low byte first.
constexpr void put_v810_word(std::uint8_t* p, std::uint32_t word) {
    p[0] = static_cast<std::uint8_t>(word >> 16);
    p[1] = static_cast<std::uint8_t>(word >> 24);
    p[2] = static_cast<std::uint8_t>(word);
    p[3] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace talv
