// Fixed-order integers in byte buffers: the game stores little-endian words, picture chunks
// are big-endian. The caller has checked that the bytes lie inside its buffer.
#pragma once

#include <cstdint>

namespace talv {

[[nodiscard]] constexpr std::uint16_t get_le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] constexpr std::uint32_t get_le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(get_le16(p)) |
           static_cast<std::uint32_t>(get_le16(p + 2)) << 16;
}
[[nodiscard]] constexpr std::uint16_t get_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

constexpr void put_le16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}
constexpr void put_le32(std::uint8_t* p, std::uint32_t value) {
    put_le16(p, static_cast<std::uint16_t>(value));
    put_le16(p + 2, static_cast<std::uint16_t>(value >> 16));
}
constexpr void put_be16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace talv
