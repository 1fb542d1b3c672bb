// The error detection code of a data sector: a 32-bit CRC with the polynomial
// x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, bits taken least significant first, starting
// from 0 with no final inversion. Sectors store it little-endian after the bytes it covers.
#pragma once

#include <cstdint>
#include <span>

namespace talv {

// The polynomial with its bits reversed, as the table-driven CRC uses it.
inline constexpr std::uint32_t kEdcPolynomialReflected = 0xD8018001u;

[[nodiscard]] std::uint32_t edc_of(std::span<const std::uint8_t> bytes);

}  // namespace talv
