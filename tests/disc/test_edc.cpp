// The EDC against a CRC worked one bit at a time from the polynomial's terms, and the sector
// vector's stored EDC.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "disc/edc.h"
#include "tests/disc/codec_paths.h"

namespace talv {
namespace {

class Edc : public CodecPathTest {};
TALV_ON_EACH_CODEC_PATH(Edc);

// x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1 with its bits reversed: term x^e (e < 32)
// goes to bit 31 - e.
constexpr std::uint32_t reflected_from_terms() {
    std::uint32_t polynomial = 0;
    for (const unsigned e : {31u, 16u, 15u, 4u, 3u, 1u, 0u}) polynomial |= 1u << (31 - e);
    return polynomial;
}

// A shift register fed least significant bit first.
std::uint32_t edc_bit_by_bit(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const bool feedback = ((crc ^ (byte >> bit)) & 1u) != 0;
            crc >>= 1;
            if (feedback) crc ^= reflected_from_terms();
        }
    }
    return crc;
}

std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 0x2545F491u;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 23);
    }
    return bytes;
}

TEST(EdcPaths, ForcingThePortableCodeTurnsTheFastPathsOff) {
    force_portable_codec(true);
    EXPECT_FALSE(codec_has_clmul());
    EXPECT_FALSE(codec_has_avx2());
    force_portable_codec(false);
}

TEST_P(Edc, PolynomialIsTheTermsReflected) {
    EXPECT_EQ(kEdcPolynomialReflected, reflected_from_terms());
}

TEST_P(Edc, MatchesTheBitByBitCrcAtEveryLengthAndAlignment) {
    const std::vector<std::uint8_t> bytes = patterned(2400);
    // Below, at and past the steps of whole words and of the fold's 16 and 64 bytes, and the
    // lengths sectors use.
    const std::size_t lengths[] = {0,  1,  2,   7,   8,   9,    15,   16,   17,  31, 32,
                                   33, 47, 48,  63,  64,  65,   79,   80,   127, 128, 129,
                                   143, 2056, 2064, 2332, 2348};
    for (const std::size_t length : lengths) {
        for (std::size_t start = 0; start < 4; ++start) {
            SCOPED_TRACE(testing::Message() << "length " << length << " start " << start);
            const auto part = std::span(bytes).subspan(start, length);
            EXPECT_EQ(edc_of(part), edc_bit_by_bit(part));
        }
    }
}

TEST_P(Edc, StartsFromZeroWithNoInversion) {
    // So zero bytes, however many, leave it zero, and the byte 0x80, whose one set bit goes in
    // last, gives the polynomial itself.
    const std::vector<std::uint8_t> zeros(2064, 0);
    EXPECT_EQ(edc_of(zeros), 0u);
    EXPECT_EQ(edc_of({}), 0u);
    const std::uint8_t one[] = {0x80};
    EXPECT_EQ(edc_of(one), kEdcPolynomialReflected);
}

TEST_P(Edc, SectorZeroWithZeroUserData) {
    // Bytes 0-2063 of the MODE1 sector at 00:02:00: sync, header, 2048 zero bytes.
    std::array<std::uint8_t, 2064> covered{};
    for (std::size_t i = 1; i <= 10; ++i) covered[i] = 0xFF;
    covered[13] = 0x02;  // second
    covered[15] = 0x01;  // mode
    // Stored little-endian as c5 13 68 2b.
    EXPECT_EQ(edc_of(covered), 0x2B6813C5u);
    EXPECT_EQ(edc_bit_by_bit(covered), 0x2B6813C5u);
}

}  // namespace
}  // namespace talv
