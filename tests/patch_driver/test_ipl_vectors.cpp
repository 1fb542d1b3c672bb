// The new-function vectors against their stated figures.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

#include "patch/driver/ipl_vectors.h"
#include "patch/driver/v810.h"

namespace talv {
namespace {

TEST(IplVectors, FortyNineSlotsFourApartFromB20CToB2CC) {
    EXPECT_EQ(kIplVectorCount, 49);
    EXPECT_EQ(std::size(aIplVectors), 49u);
    EXPECT_EQ(aIplVectors[0], 0xB20Cu);
    EXPECT_EQ(aIplVectors[48], 0xB2CCu);
    for (int n = 1; n < kIplVectorCount; ++n) {
        EXPECT_EQ(aIplVectors[n] - aIplVectors[n - 1], 4u) << n;
    }
    EXPECT_EQ(ipl_vector(0), kFirstIplVector);
    EXPECT_EQ(ipl_vector(48), kLastIplVector);
    // The slots are file offsets 0x0C to 0xCF of the patch, which starts at RAM 0xB200.
    EXPECT_EQ(aIplVectors[0] - kIplPatchRam, 0x0Cu);
    EXPECT_EQ(aIplVectors[48] + 3 - kIplPatchRam, 0xCFu);
    EXPECT_EQ(std::set<std::uint32_t>(std::begin(aIplVectors), std::end(aIplVectors)).size(), 49u);
}

TEST(IplVectors, NamedVectorsSitInTheirSlots) {
    struct Case {
        std::uint32_t vector;
        std::uint32_t slot;  // file offset in the patch
    };
    // A sample across the table, including the one no hook enters.
    const Case cases[] = {
        {kVectorPrintSpeech, 0x0C},    {kVectorRepairScreen3, 0x1C},   {kVectorFrontEnd15988, 0x28},
        {kVectorRegion139EA153D8, 0x60}, {kVectorLoadDead, 0x64},      {kVectorHudSiteA, 0x7C},
        {kVectorVideoFix, 0x84},       {kVectorEndOfGame11FC0, 0x88},  {kVectorUnused, 0xA4},
        {kVectorKelmorvin112BC, 0xC0}, {kVectorRegion126800_10708, 0xCC},
    };
    for (const Case& c : cases) EXPECT_EQ(c.vector - kIplPatchRam, c.slot) << std::hex << c.vector;
}

TEST(IplVectors, HooksOfTheWorkedEncodingsReachTheirVectors) {
    // jal at 0x10A7E writes FF AF A2 A7; jr at 0x1461C writes FF AB 08 6C.
    std::uint8_t jal[4];
    std::uint8_t jr[4];
    put_v810_word(jal, v810_jal(kVectorFrontEnd10A7E, 0x10A7E));
    put_v810_word(jr, v810_jr(kVectorFrontEnd1461C, 0x1461C));
    EXPECT_EQ((std::vector<std::uint8_t>(jal, jal + 4)), (std::vector<std::uint8_t>{0xFF, 0xAF, 0xA2, 0xA7}));
    EXPECT_EQ((std::vector<std::uint8_t>(jr, jr + 4)), (std::vector<std::uint8_t>{0xFF, 0xAB, 0x08, 0x6C}));
}

// Bytes as the hooks store them, decoded back: backward into the vectors, and one forward call.
TEST(IplVectors, StoredJumpsDecodeToTheirTargets) {
    struct Case {
        std::uint8_t bytes[4];
        std::uint32_t at;
        std::uint32_t target;
    };
    constexpr Case aCases[] = {
        {{0xFF, 0xAF, 0xA2, 0xA7}, 0x10A7E, 0xB220},
        {{0xFF, 0xAB, 0x08, 0x6C}, 0x1461C, 0xB224},
        {{0x01, 0xAC, 0xBC, 0x94}, 0x14A08, 0x2DEC4},  // displacement +0x194BC
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(v810_jump_target(c.bytes, c.at), c.target) << std::hex << c.at;
    }
}

}  // namespace
}  // namespace talv
