// The field against figures known of GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, and the P and Q
// parity against a plain encoder and checker worked from the groups' definitions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "disc/ecc.h"
#include "tests/disc/codec_paths.h"

namespace talv {
namespace {

// The encoder and checker tests are TEST_P on this fixture and run once for each parameter value;
// the GaloisField tests are plain TEST and run once.
class Ecc : public CodecPathTest {};
TALV_ON_EACH_CODEC_PATH(Ecc);

using Block = std::array<std::uint8_t, 2340>;

// Shift and add, reducing by x^8 + x^4 + x^3 + x^2 + 1 at every shift.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0;
    unsigned shifted = a;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1u) product ^= shifted;
        shifted <<= 1;
        // 0x100 in the mask drops the bit that was shifted out, so shifted stays below 256 and the
        // product fits a byte. For 0x80 times 2, shifted becomes 0x100, then 0x1D, which is the
        // product.
        if (shifted & 0x100u) shifted ^= 0x100u | 0x10u | 0x08u | 0x04u | 0x01u;
    }
    return static_cast<std::uint8_t>(product);
}

// Multiplies by 2 power times, so 0 gives 1. It shares no code with gf_exp, whose results the
// field test compares with fixed figures.
std::uint8_t alpha_to(unsigned power) {
    std::uint8_t value = 1;
    for (unsigned i = 0; i < power; ++i) value = multiply(value, 2);
    return value;
}

// The block offsets of a group's data bytes, then its two parity bytes.
std::vector<std::size_t> p_group(std::size_t m) {
    std::vector<std::size_t> at;
    // A column of 24 rows of 86 bytes, for m from 0 to 85. The last column ends at 85 + 86 * 23 =
    // 2063, just before the parity.
    for (std::size_t k = 0; k < 24; ++k) at.push_back(m + 86 * k);
    at.push_back(2064 + m);
    at.push_back(2064 + 86 + m);
    return at;
}

std::vector<std::size_t> q_group(std::size_t m) {
    std::vector<std::size_t> at;
    // Diagonals over the 1118 byte pairs of bytes 0 to 2235, P parity included, wrapping at the
    // end. m / 2 picks the starting row and m % 2 the byte of each pair: for m = 2, k = 25 the
    // pair is (43 + 1100) % 1118 = 25, offset 50.
    for (std::size_t k = 0; k < 43; ++k) at.push_back(2 * ((43 * (m / 2) + 44 * k) % 1118) + m % 2);
    at.push_back(2236 + m);
    at.push_back(2236 + 52 + m);
    return at;
}

// P groups must come first: Q groups read the P parity, and reference_encode fills the groups in
// this order.
std::vector<std::vector<std::size_t>> every_group() {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t m = 0; m < 86; ++m) groups.push_back(p_group(m));
    for (std::size_t m = 0; m < 52; ++m) groups.push_back(q_group(m));
    return groups;
}

// Byte i of a group of n + 2 weighs α^(n+1-i) in the second sum.
std::pair<std::uint8_t, std::uint8_t> syndromes(const Block& block,
                                                const std::vector<std::size_t>& group) {
    std::uint8_t plain = 0;
    std::uint8_t weighted = 0;
    // In a P group of 26 bytes the first weighs α^25, p0 weighs α and p1 weighs 1. Both sums are
    // zero when the parity fits the data.
    for (std::size_t i = 0; i < group.size(); ++i) {
        plain ^= block[group[i]];
        weighted ^=
            multiply(alpha_to(static_cast<unsigned>(group.size() - 1 - i)), block[group[i]]);
    }
    return {plain, weighted};
}

bool every_syndrome_zero(const Block& block) {
    for (const auto& group : every_group()) {
        if (syndromes(block, group) != std::pair<std::uint8_t, std::uint8_t>{0, 0}) return false;
    }
    return true;
}

// p0 ⊕ p1 = A and α·p0 ⊕ p1 = B: p0 = (A ⊕ B) / 3, with 1/3 found by trying every byte.
void reference_encode(Block& block) {
    // The search ends because every nonzero byte has an inverse in the field; for 3 it is 0xF4.
    std::uint8_t third = 1;
    while (multiply(third, 3) != 1) ++third;
    for (const auto& group : every_group()) {  // every P group before Q reads P
        const std::size_t n = group.size() - 2;
        // With both parity bytes cleared the sums are of the data alone; old parity left in place
        // would change A and B.
        block[group[n]] = 0;
        block[group[n + 1]] = 0;
        const auto [a, b] = syndromes(block, group);
        const std::uint8_t p0 = multiply(static_cast<std::uint8_t>(a ^ b), third);
        block[group[n]] = p0;
        block[group[n + 1]] = static_cast<std::uint8_t>(a ^ p0);
    }
}

// Fills just the 2064 bytes that P covers as data and leaves the parity area zero for an encoder
// to write. The same seed gives the same block.
Block patterned_block(std::uint32_t seed) {
    Block block{};
    for (std::size_t i = 0; i < 2064; ++i) {
        seed = seed * 1664525u + 1013904223u;
        block[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    return block;
}

TEST(GaloisField, PowersOfAlphaAreTheKnownFigures) {
    struct Power {
        unsigned power;
        std::uint8_t value;
    };
    // α^8 = x^4 + x^3 + x^2 + 1; α^25 = α + 1; the group has 255 elements.
    const Power powers[] = {{0, 0x01},   {1, 0x02},   {7, 0x80},  {8, 0x1D},
                            {9, 0x3A},   {10, 0x74},  {12, 0xCD}, {25, 0x03},
                            {254, 0x8E}, {255, 0x01}, {256, 0x02}};
    for (const Power& p : powers) {
        SCOPED_TRACE(p.power);
        EXPECT_EQ(gf_exp(p.power), p.value);
        // Powers repeat after 255, so 255 and 256 have the logs 0 and 1.
        EXPECT_EQ(gf_log(p.value), p.power % 255);
    }
    // Zero is no power of α; 0xFF lies outside the real logs, 0 to 254.
    EXPECT_EQ(gf_log(0), 0xFF);
}

TEST(GaloisField, MultiplyMatchesShiftAndAddForEveryPair) {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const auto x = static_cast<std::uint8_t>(a);
            const auto y = static_cast<std::uint8_t>(b);
            // Pairs with a zero are included, which adding logs alone could not answer. ASSERT
            // stops at the first wrong pair.
            ASSERT_EQ(gf_mul(x, y), multiply(x, y)) << a << " * " << b;
        }
    }
}

TEST_P(Ecc, SectorZeroWithZeroUserData) {
    // From byte 12 of the MODE1 sector at 00:02:00: header, zero user data, EDC c5 13 68 2b.
    Block block{};
    // Block offsets are sector offsets less 12, so byte 1 is the seconds, byte 3 the mode, and the
    // EDC of sector byte 2064 goes to 2052.
    block[1] = 0x02;
    block[3] = 0x01;
    const std::uint8_t edc[] = {0xC5, 0x13, 0x68, 0x2B};
    std::copy(std::begin(edc), std::end(edc), block.begin() + 2052);
    encode_ecc(block);
    // P group 1 holds only the 0x02, of weight α^25 = 3: A = 2, B = 6, and p0 = 4 * 0xF4 = 0xF7.
    // Group 3 holds only the 0x01, giving 2 * 0xF4 = 0xF5.
    const std::array<std::uint8_t, 8> p_start = {0x00, 0xF7, 0x00, 0xF5, 0x00, 0x00, 0x00, 0x00};
    const std::array<std::uint8_t, 8> q_start = {0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(p_start.begin(), p_start.end(), block.begin() + 2064));
    EXPECT_TRUE(std::equal(q_start.begin(), q_start.end(), block.begin() + 2236));
    EXPECT_TRUE(every_syndrome_zero(block));
    EXPECT_TRUE(ecc_whole(block));
    Block reference = block;
    reference_encode(reference);
    EXPECT_EQ(block, reference);
}

TEST_P(Ecc, EncoderMatchesThePlainEncoderAndLeavesEverySyndromeZero) {
    std::vector<std::pair<const char*, Block>> cases;
    cases.emplace_back("patterned", patterned_block(1));
    cases.emplace_back("patterned again", patterned_block(77));
    Block ones{};
    std::fill_n(ones.begin(), 2064, std::uint8_t{0xFF});
    cases.emplace_back("all FF", ones);
    Block ramp{};
    for (std::size_t i = 0; i < 2064; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    cases.emplace_back("ramp", ramp);
    Block last{};
    // Byte 2063 is the last one of P group 85, so a loop that stops a row or a column early misses
    // it.
    last[2063] = 0x01;
    cases.emplace_back("last covered byte", last);
    for (auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        // Copied before encode_ecc runs, so both encoders start from the same input.
        Block reference = block;
        encode_ecc(block);
        reference_encode(reference);
        EXPECT_EQ(block, reference);
        EXPECT_TRUE(every_syndrome_zero(block));
        EXPECT_TRUE(ecc_whole(block));
    }
}

TEST_P(Ecc, CheckerFindsAnyOneChangedByte) {
    Block block = patterned_block(5);
    encode_ecc(block);
    ASSERT_TRUE(ecc_whole(block));
    // Runs over the parity bytes too. A change of d in one byte makes the plain sum of its group
    // d, which is never zero, so no single change can go unseen.
    for (std::size_t at = 0; at < block.size(); ++at) {
        for (const std::uint8_t change :
             {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            block[at] ^= change;
            EXPECT_FALSE(ecc_whole(block)) << "offset " << at << " change " << int{change};
            // The same XOR again restores the byte; without it the changes would pile up and no
            // longer be single.
            block[at] ^= change;
        }
    }
    EXPECT_TRUE(ecc_whole(block));
}

}  // namespace
}  // namespace talv
