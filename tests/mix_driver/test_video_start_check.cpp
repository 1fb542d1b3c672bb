// The remix's compare before it writes a video: row 0's chunk type after the frame's sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mix/checked_places.h"
#include "mix/driver/video_start_check.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct StartCase {
    const char* name;
    Bytes view;
    bool passes;
};

// clang-format off
const StartCase aStartCases[] = {
    {"AFrame",        {0x10, 0x00, 0x20, 0x00, 0xFF, 0xFF, 0x00, 0x84}, true},   // P 16, S 32, FFFF
    {"JustLongEnough",{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},             true},
    {"OtherRowType",  {0x10, 0x00, 0x20, 0x00, 0xFF, 0xF8, 0x00, 0x84}, false},  // FFF8: not row 0
    {"FirstByteOff",  {0x10, 0x00, 0x20, 0x00, 0xFE, 0xFF, 0x00, 0x84}, false},
    {"TypeAtTheStart",{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},             false},
    {"TooShort",      {0x00, 0x00, 0x00, 0x00, 0xFF},                   false},
};
// clang-format on

class VideoStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(VideoStart, IsRowZerosTypeAtOffsetFour) {
    const StartCase& c = GetParam();
    EXPECT_EQ(starts_like_a_video(c.view, 0x00200000), c.passes);
}

INSTANTIATE_TEST_SUITE_P(Views, VideoStart, ::testing::ValuesIn(aStartCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(VideoStartObserver, SeesEachCompareAtItsIsoOffset) {
    VideoCheckObserver observer;
    g_pVideoCheckObserver = &observer;
    const Bytes frame = {0x10, 0x00, 0x20, 0x00, 0xFF, 0xFF};
    const bool passed = starts_like_a_video(frame, 0x00A01000);
    const bool short_passed = starts_like_a_video(Bytes{0x00, 0x00}, 0x00A02000);
    g_pVideoCheckObserver = nullptr;
    EXPECT_TRUE(passed);
    EXPECT_FALSE(short_passed);
    ASSERT_EQ(observer.checks.size(), 1u);  // a view too short is not compared
    EXPECT_EQ(observer.checks[0].iso, 0x00A01004u);
    EXPECT_EQ(observer.checks[0].expected, (Bytes{0xFF, 0xFF}));
}

// Sixteen videos, eight overlays: each video's start, then each overlay's 192-byte table.
TEST(MixCheckedPlaces, EachVideoStartThenEachOverlayTable) {
    const std::vector<MixCheckedPlace> places = mix_checked_places();
    ASSERT_EQ(places.size(), 16u + 8u);
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        const bool table = i >= 16;
        EXPECT_EQ(places[i].video_table, table);
        EXPECT_EQ(places[i].expected.size(), table ? 192u : 2u);
        if (!table) {
            EXPECT_EQ(places[i].expected, (Bytes{0xFF, 0xFF}));
        }
    }
    // The first video starts at sector 2576 - 1982 (the overlays' bias): 594 * 2048.
    EXPECT_EQ(places[0].iso, 594u * 2048u + 4u);
}

}  // namespace
}  // namespace talv
