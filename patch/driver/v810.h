// NEC V810 encodings used by every hook the patcher writes.
#pragma once

#include <cstdint>

#include "common/byte_order.h"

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
    put_le16(p, static_cast<std::uint16_t>(word >> 16));
    put_le16(p + 2, static_cast<std::uint16_t>(word));
}

[[nodiscard]] constexpr std::uint32_t get_v810_word(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(get_le16(p)) << 16 | get_le16(p + 2);
}

// Where the jr or jal stored at p (for the instruction at address at) lands: the inverse of
// v810_jr and v810_jal, the 26-bit displacement sign-extended.
[[nodiscard]] constexpr std::uint32_t v810_jump_target(const std::uint8_t* p, std::uint32_t at) {
    std::uint32_t displacement = get_v810_word(p) & 0x03FFFFFFu;
    if (displacement & 0x02000000u) displacement |= 0xFC000000u;
    return at + displacement;
}

}  // namespace talv
