// Which code the sector codec runs: the processor's own instructions (carry-less multiply, wide
// vectors) where it has them, found out once at run time, or the portable code every build
// has. Tests force the portable code to hold both to the same bitwise definitions.
#pragma once

namespace talv {

// True when the processor runs the carry-less multiply the EDC's fold needs (and it is not
// forced off).
[[nodiscard]] bool codec_has_clmul();
// True when the processor runs the 256-bit vectors the ECC's fast path needs (and it is not
// forced off).
[[nodiscard]] bool codec_has_avx2();

// For tests: true makes every codec call take the portable code until it is set false again.
// Not for use while other threads run the codec.
void force_portable_codec(bool portable);

}  // namespace talv
