#include "edc_fold.h"

#include "codec_path.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALV_EDC_FOLD 1
#include <immintrin.h>
#endif

namespace talv {

#if defined(TALV_EDC_FOLD)

namespace {

// The polynomial with its x^32 term: x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1.
constexpr std::uint64_t kEdcPolynomial = 0x18001801Bull;

// x^n modulo the polynomial, bit d the coefficient of x^d.
constexpr std::uint64_t x_power_mod(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if ((r >> 32) & 1u) r ^= kEdcPolynomial;
    }
    return r;
}

constexpr std::uint64_t reversed64(std::uint64_t v) {
    std::uint64_t r = 0;
    for (unsigned i = 0; i < 64; ++i) r |= ((v >> i) & 1u) << (63 - i);
    return r;
}

// The EDC takes bits least significant first, so in a register loaded from 16 bytes bit i is
// the coefficient of x^(127 - i): the low half holds the higher powers. A carry-less product of
// two such halves comes out one power low, hence x^(D + 63) and x^(D - 1) (not x^(D + 64) and
// x^D) to move a block on by D bits: low half times the first, high half times the second.
struct FoldConstants {
    std::uint64_t low;
    std::uint64_t high;
};

constexpr FoldConstants fold_by(unsigned bits) {
    return {reversed64(x_power_mod(bits + 63)), reversed64(x_power_mod(bits - 1))};
}

constexpr FoldConstants kFold128 = fold_by(128);
constexpr FoldConstants kFold512 = fold_by(512);

__attribute__((target("pclmul,sse4.1"))) inline __m128i constants(const FoldConstants& k) {
    return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i r, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(r, k, 0x00), _mm_clmulepi64_si128(r, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse4.1"))) void fold_all(std::span<const std::uint8_t> bytes,
                                                       EdcFolded& folded) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    const __m128i by128 = constants(kFold128);
    __m128i r = load(p);
    p += kEdcFoldBlock;
    left -= kEdcFoldBlock;
    if (left >= 3 * kEdcFoldBlock) {
        // Four blocks in flight: the multiplies of one do not wait on the others'.
        __m128i r1 = load(p);
        __m128i r2 = load(p + 16);
        __m128i r3 = load(p + 32);
        p += 48;
        left -= 48;
        const __m128i by512 = constants(kFold512);
        for (; left >= 64; left -= 64, p += 64) {
            r = _mm_xor_si128(fold(r, by512), load(p));
            r1 = _mm_xor_si128(fold(r1, by512), load(p + 16));
            r2 = _mm_xor_si128(fold(r2, by512), load(p + 32));
            r3 = _mm_xor_si128(fold(r3, by512), load(p + 48));
        }
        r = _mm_xor_si128(fold(r, by128), r1);
        r = _mm_xor_si128(fold(r, by128), r2);
        r = _mm_xor_si128(fold(r, by128), r3);
    }
    for (; left >= kEdcFoldBlock; left -= kEdcFoldBlock, p += kEdcFoldBlock)
        r = _mm_xor_si128(fold(r, by128), load(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded.block.data()), r);
    folded.consumed = bytes.size() - left;
}

}  // namespace

bool edc_fold(std::span<const std::uint8_t> bytes, EdcFolded& folded) {
    if (bytes.size() < kEdcFoldBlock || !codec_has_clmul()) return false;
    fold_all(bytes, folded);
    return true;
}

#else

bool edc_fold(std::span<const std::uint8_t>, EdcFolded&) { return false; }

#endif

}  // namespace talv
