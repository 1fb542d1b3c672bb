// The ECC with 256-bit vectors: each row of P's groups a few loads and Horner steps wide, each
// Q column put together once and taken in two. Same results as the portable code in ecc.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "disc/ecc.h"

namespace talv {

// Writes P and Q as encode_ecc does; false, and nothing written, where the processor or the
// build has no AVX2.
[[nodiscard]] bool encode_ecc_avx2(std::span<std::uint8_t, kEccBlockBytes> block);

// Puts in whole what ecc_whole would say; false, and whole untouched, where there is no AVX2.
[[nodiscard]] bool ecc_whole_avx2(std::span<const std::uint8_t, kEccBlockBytes> block,
                                  bool& whole);

}  // namespace talv
