// The error correction code of a data sector: a Reed-Solomon product code over GF(2^8) (field
// polynomial x^8 + x^4 + x^3 + x^2 + 1, α = 2) in two interleaved byte planes. P gives each
// column of the covered bytes two parity bytes; Q then gives each diagonal of the covered bytes
// and P two more. A group s_0..s_{n-1} with parity p0, p1 has both syndromes zero:
//   s_0 ⊕ … ⊕ s_{n-1} ⊕ p0 ⊕ p1 = 0   and   Σ α^(n+1-i)·s_i ⊕ α·p0 ⊕ p1 = 0.
//
// The code works on a block: a raw sector from its header (byte 12) to its end. Whether the
// header counts as written or as zero is the sector layout's business, not the code's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace talv {

// Header, user data, EDC and the 8 zero bytes: what P covers (Q covers P too).
inline constexpr std::size_t kEccCoveredBytes = 2064;
inline constexpr std::size_t kEccPBytes = 172;
inline constexpr std::size_t kEccQBytes = 104;
inline constexpr std::size_t kEccPOffset = kEccCoveredBytes;
inline constexpr std::size_t kEccQOffset = kEccPOffset + kEccPBytes;
inline constexpr std::size_t kEccBlockBytes = kEccQOffset + kEccQBytes;

// Writes P from the covered bytes, then Q from the covered bytes and P.
void encode_ecc(std::span<std::uint8_t, kEccBlockBytes> block);

// Whether every P and Q group's two syndromes are zero.
[[nodiscard]] bool ecc_whole(std::span<const std::uint8_t, kEccBlockBytes> block);

// The field the code counts in.
inline constexpr unsigned kFieldPolynomial = 0x11D;
inline constexpr std::uint8_t kAlpha = 2;

// α^power, for any power (α^255 = 1).
[[nodiscard]] std::uint8_t gf_exp(unsigned power);
// The power of α that gives value, 0..254; 0, which has none, gives 0xFF.
[[nodiscard]] std::uint8_t gf_log(std::uint8_t value);
[[nodiscard]] std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b);

}  // namespace talv
