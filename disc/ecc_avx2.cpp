/*
 * Computes and checks the P and Q parity of a block with one group to a byte lane, so that up to
 * 32 groups advance in one Horner step. p_sums and q_sums feed the covered bytes through add in
 * group order; encode turns the sums into parity, while whole feeds the stored parity through the
 * same steps and expects zero. P has to be in the block before Q's sums are taken, because Q
 * covers it. The two entry points ask codec_has_avx2 before any vector code runs.
 */
#include "ecc_avx2.h"

#include <array>
#include <cstring>

#include "codec_path.h"
#include "ecc_layout.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALV_ECC_AVX2 1
#include <immintrin.h>
// Enables AVX2 for single functions, whatever the rest of the build targets; one marked so may run
// only after codec_has_avx2 has said yes.
#define TALV_AVX2 __attribute__((target("avx2")))
#endif

namespace talv {

#if defined(TALV_ECC_AVX2)

namespace {

using namespace ecc_layout;

// p0 is (A ⊕ B) times the inverse of α ⊕ 1 (ecc.cpp says why): a product by a constant, as
// two lookups of a nibble each.
struct NibbleTables {
    std::array<std::uint8_t, 16> low{};
    std::array<std::uint8_t, 16> high{};
};

const NibbleTables& first_parity_tables() {
    static const NibbleTables tables = [] {
        NibbleTables t;
        // α ⊕ 1 is 3, whose logarithm is 25, so the inverse is α^230 = 0xF4: 3·0xF4 = 0x11C, which
        // the field polynomial reduces to 1.
        const std::uint8_t inverse = gf_exp(255u - gf_log(kAlpha ^ 1u));
        for (unsigned n = 0; n < 16; ++n) {
            t.low[n] = gf_mul(static_cast<std::uint8_t>(n), inverse);
            // Multiplication distributes over ⊕, so v times the inverse is low[v & 15] ⊕ high[v >>
            // 4].
            t.high[n] = gf_mul(static_cast<std::uint8_t>(n << 4), inverse);
        }
        return t;
    }();
    return tables;
}

// Running sums, lane by lane: after n bytes plain is their ⊕ and weighted is Σ α^(n-1-i)·s_i. Once
// a group's two parity bytes have gone in as well, they are its two syndromes.
struct Vectors {
    __m256i plain;
    __m256i weighted;
};

TALV_AVX2 inline __m256i times_alpha(__m256i x) {
    // The signed compare marks the lanes with bit 7 set, the bit that doubling drops; those take
    // the reduction, so 0x80 becomes 0x00 ⊕ 0x1D = 0x1D.
    const __m256i carry = _mm256_cmpgt_epi8(_mm256_setzero_si256(), x);
    const __m256i reduction = _mm256_set1_epi8(static_cast<char>(kFieldPolynomial & 0xFFu));
    return _mm256_xor_si256(_mm256_add_epi8(x, x), _mm256_and_si256(carry, reduction));
}

TALV_AVX2 inline void add(Vectors& v, __m256i x) {
    v.plain = _mm256_xor_si256(v.plain, x);
    v.weighted = _mm256_xor_si256(times_alpha(v.weighted), x);
}

TALV_AVX2 inline void parity(const Vectors& v, __m256i& p0, __m256i& p1) {
    const NibbleTables& t = first_parity_tables();
    // The byte shuffle looks up within each 128-bit half, so both halves need the table.
    const __m256i low = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low.data())));
    const __m256i high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high.data())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // The last data byte has weight α^2 in the syndrome but 1 in weighted, hence two more
    // doublings. Putting p1 = A ⊕ p0 into that syndrome leaves (α ⊕ 1)·p0 = A ⊕ B.
    const __m256i both = _mm256_xor_si256(v.plain, times_alpha(times_alpha(v.weighted)));
    // The shift works on 16-bit units and drags in bits of the neighbouring byte, which the mask
    // removes.
    p0 = _mm256_xor_si256(
        _mm256_shuffle_epi8(low, _mm256_and_si256(both, nibble)),
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(both, 4), nibble)));
    p1 = _mm256_xor_si256(v.plain, p0);
}

TALV_AVX2 inline __m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TALV_AVX2 inline void store(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// P's 86 groups as three vectors at these bytes of a row, the last two overlapping.
constexpr std::array<std::size_t, 3> kPAt = {0, 32, kPGroups - 32};

TALV_AVX2 void p_sums(const std::uint8_t* b, std::size_t rows, std::array<Vectors, 3>& p) {
    for (Vectors& v : p) v = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < kPAt.size(); ++i) add(p[i], load(b + row * kPGroups + kPAt[i]));
    }
}

// Q's 52 groups as 32 bytes and 20: the second vector's last 12 lanes stay zero, loaded and
// stored under this mask so that nothing past the block is touched.
constexpr std::size_t kQTail = kQGroups - 32;
static_assert(kQTail % 4 == 0);

// Selects 20 / 4 = 5 of the eight 32-bit lanes; the assertion above keeps that division exact.
TALV_AVX2 inline __m256i q_tail_mask() {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(kQTail / 4)), lanes);
}

// Widened to 64 bits so that four_words can shift a word by up to 48 without losing bits.
inline std::uint64_t word_at(const std::uint8_t* b, std::uint16_t offset) {
    std::uint16_t word;
    std::memcpy(&word, b + offset, sizeof word);
    return word;
}

// In little-endian order word d fills byte lanes 2d and 2d + 1, which are the two planes and so
// groups 2d and 2d + 1.
inline long long four_words(const std::uint8_t* b, const std::uint16_t* offsets) {
    return static_cast<long long>(word_at(b, offsets[0]) | word_at(b, offsets[1]) << 16 |
                                  word_at(b, offsets[2]) << 32 | word_at(b, offsets[3]) << 48);
}

TALV_AVX2 void q_sums(const std::uint8_t* b, std::array<Vectors, 2>& q) {
    static_assert(kQGroups / 2 == 26);
    for (Vectors& v : q) v = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (const auto& o : aQColumnOffsets) {
        add(q[0], _mm256_set_epi64x(four_words(b, &o[12]), four_words(b, &o[8]),
                                    four_words(b, &o[4]), four_words(b, &o[0])));
        const auto last = static_cast<long long>(word_at(b, o[24]) | word_at(b, o[25]) << 16);
        // The arguments run from the highest quarter down: words 16 to 25 fill 20 bytes and the
        // rest is zero.
        add(q[1], _mm256_set_epi64x(0, last, four_words(b, &o[20]), four_words(b, &o[16])));
    }
}

TALV_AVX2 void encode(std::uint8_t* b) {
    std::array<Vectors, 3> p;
    p_sums(b, kPDataRows, p);
    __m256i p0[3];
    __m256i p1[3];
    for (std::size_t i = 0; i < kPAt.size(); ++i) parity(p[i], p0[i], p1[i]);
    // Bytes 54 to 63 of the row are stored twice with equal values, and the last store ends at 54
    // + 32 = 86, the row's end.
    for (std::size_t i = 0; i < kPAt.size(); ++i) store(b + kEccPOffset + kPAt[i], p0[i]);
    for (std::size_t i = 0; i < kPAt.size(); ++i) store(b + kEccPOffset + kPGroups + kPAt[i], p1[i]);
    std::array<Vectors, 2> q;
    q_sums(b, q);
    const __m256i tail = q_tail_mask();
    __m256i q0;
    __m256i q1;
    parity(q[0], q0, q1);
    store(b + kEccQOffset, q0);
    store(b + kEccQOffset + kQGroups, q1);
    parity(q[1], q0, q1);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(b + kEccQOffset + 32), tail, q0);
    // Ends at 2236 + 52 + 32 + 20 = 2340, the block's size; a full vector would write 12 bytes
    // more.
    _mm256_maskstore_epi32(reinterpret_cast<int*>(b + kEccQOffset + kQGroups + 32), tail, q1);
}

TALV_AVX2 inline __m256i either(const Vectors& v) { return _mm256_or_si256(v.plain, v.weighted); }

TALV_AVX2 bool whole(const std::uint8_t* b) {
    std::array<Vectors, 3> p;
    p_sums(b, kPDataRows + 2, p);  // the data rows, then P's two
    const __m256i p_any = _mm256_or_si256(either(p[0]), _mm256_or_si256(either(p[1]), either(p[2])));
    if (!_mm256_testz_si256(p_any, p_any)) return false;
    std::array<Vectors, 2> q;
    q_sums(b, q);
    const __m256i tail = q_tail_mask();
    for (const std::size_t row : {kEccQOffset, kEccQOffset + kQGroups}) {
        // The p0 row goes in before the p1 row, since the Horner step gives the earlier one its
        // factor α.
        add(q[0], load(b + row));
        add(q[1], _mm256_maskload_epi32(reinterpret_cast<const int*>(b + row + 32), tail));
    }
    const __m256i q_any = _mm256_or_si256(either(q[0]), either(q[1]));
    return _mm256_testz_si256(q_any, q_any) != 0;
}

}  // namespace

bool encode_ecc_avx2(std::span<std::uint8_t, kEccBlockBytes> block) {
    if (!codec_has_avx2()) return false;
    encode(block.data());
    return true;
}

bool ecc_whole_avx2(std::span<const std::uint8_t, kEccBlockBytes> block, bool& is_whole) {
    if (!codec_has_avx2()) return false;
    is_whole = whole(block.data());
    return true;
}

#else

bool encode_ecc_avx2(std::span<std::uint8_t, kEccBlockBytes>) { return false; }

bool ecc_whole_avx2(std::span<const std::uint8_t, kEccBlockBytes>, bool&) { return false; }

#endif

}  // namespace talv
