/*
 * Checks the little- and big-endian readers and writers against bytes spelled out by hand, so that
 * a reader and a writer with the same mistake can't vouch for each other.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "common/byte_order.h"

namespace talv {
namespace {

// Worked encodings: each value with its bytes written out by hand.
TEST(ByteOrder, ReadsAndWritesTheStatedBytes) {
    struct Case {
        std::uint32_t value;
        std::array<std::uint8_t, 4> le32;
    };
    constexpr Case aCases[] = {
        {0x00000000u, {0x00, 0x00, 0x00, 0x00}},
        {0x00040040u, {0x40, 0x00, 0x04, 0x00}},
        {0x12345678u, {0x78, 0x56, 0x34, 0x12}},
        {0xFFFFFFFEu, {0xFE, 0xFF, 0xFF, 0xFF}},
        {0x80000001u, {0x01, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : aCases) {
        std::array<std::uint8_t, 4> bytes{};
        put_le32(bytes.data(), c.value);
        EXPECT_EQ(bytes, c.le32) << std::hex << c.value;
        EXPECT_EQ(get_le32(c.le32.data()), c.value) << std::hex << c.value;
        EXPECT_EQ(get_le16(c.le32.data()), c.value & 0xFFFFu) << std::hex << c.value;
        // Both 16-bit readers see only the first two bytes. For 0x12345678 these are 78 56, which
        // read as 0x5678 little-endian and 0x7856 big-endian.
        EXPECT_EQ(get_be16(c.le32.data()), (c.le32[0] << 8) | c.le32[1]) << std::hex << c.value;
    }
}

TEST(ByteOrder, SixteenBitWritesTouchTwoBytesOnly) {
    // Writing at offset 1 leaves a 0xAA on each side, which shows a write that runs over either
    // way.
    std::array<std::uint8_t, 4> bytes = {0xAA, 0xAA, 0xAA, 0xAA};
    put_le16(bytes.data() + 1, 0x9A00);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xAA, 0x00, 0x9A, 0xAA}));
    put_be16(bytes.data() + 1, 0xFFD8);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xAA, 0xFF, 0xD8, 0xAA}));
    EXPECT_EQ(get_be16(bytes.data() + 1), 0xFFD8u);
    EXPECT_EQ(get_le16(bytes.data() + 1), 0xD8FFu);
}

}  // namespace
}  // namespace talv
