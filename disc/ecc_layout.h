// Where the ECC's groups lie in a block: shared by the portable code and the vector code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "disc/ecc.h"

namespace talv::ecc_layout {

// P: the covered bytes as 24 rows of 86; group m takes byte m of every row, and its parity
// makes rows 24 and 25 (the P bytes).
inline constexpr std::size_t kPGroups = 86;
inline constexpr std::size_t kPDataRows = 24;
static_assert(kPGroups * kPDataRows == kEccCoveredBytes);
static_assert(2 * kPGroups == kEccPBytes);

// Q: the covered bytes and P as 1118 two-byte words; group m takes plane m mod 2 of the words
// (43·⌊m/2⌋ + 44·k) mod 1118, k = 0..42, and its parity makes Q[m] and Q[m + 52].
inline constexpr std::size_t kQGroups = 52;
inline constexpr std::size_t kQDataBytes = 43;
inline constexpr std::size_t kQWords = kEccQOffset / 2;
inline constexpr std::size_t kQGroupStep = 43;  // words from one diagonal's start to the next's
inline constexpr std::size_t kQByteStep = 44;   // words from one byte of a diagonal to its next
static_assert(2 * kQGroups == kEccQBytes);

// Where byte k of every Q group lies: group 2d + b takes plane b of word (43·d + 44·k) mod 1118.
using QColumnOffsets = std::array<std::array<std::uint16_t, kQGroups / 2>, kQDataBytes>;

constexpr QColumnOffsets make_q_column_offsets() {
    QColumnOffsets offsets{};
    for (std::size_t k = 0; k < kQDataBytes; ++k) {
        for (std::size_t d = 0; d < kQGroups / 2; ++d)
            offsets[k][d] =
                static_cast<std::uint16_t>(2 * ((kQGroupStep * d + kQByteStep * k) % kQWords));
    }
    return offsets;
}

inline constexpr QColumnOffsets aQColumnOffsets = make_q_column_offsets();

}  // namespace talv::ecc_layout
