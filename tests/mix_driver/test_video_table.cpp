#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mix/driver/remix_run.h"
#include "mix/driver/video_table.h"

namespace talv {
namespace {

TEST(VideoTable, SixteenRowsThenAZeroRow) {
    int rows = 0;
    while (aVideoLocations[rows].iso_address != 0) ++rows;
    EXPECT_EQ(rows, 16);
    const VideoRecord& end = aVideoLocations[16];
    EXPECT_EQ(end.size, 0u);
    EXPECT_EQ(end.frames, 0u);
    EXPECT_EQ(end.mix_file, nullptr);
}

// The original videos fill the old video area (223,840,256 bytes = 109,297 sectors from
// 0x129000) one after the other, each from a sector boundary.
TEST(VideoTable, OriginalVideosLieBackToBackAcrossTheOldArea) {
    std::uint32_t next = 0x129000;
    for (int i = 0; i < 16; ++i) {
        const VideoRecord& row = aVideoLocations[i];
        EXPECT_EQ(row.iso_address, next) << "row " << i;
        next += (row.size + 2047) / 2048 * 2048;
    }
    EXPECT_EQ(next - 0x129000, 223840256u);
    EXPECT_EQ((next - 0x129000) / 2048, 109297u);
    const VideoArea old_area = RemixRun(MixOptions{}).OldVideoArea;
    EXPECT_EQ(old_area.start, 0x129000u);
    EXPECT_EQ(old_area.next, 0x129000u);
    EXPECT_EQ(old_area.end, next);
}

TEST(VideoTable, NewAreaIsTheLast6004SectorsOfA360MbTrack) {
    const VideoArea new_area = RemixRun(MixOptions{}).NewVideoArea;
    EXPECT_EQ(new_area.start, new_area.next);
    EXPECT_EQ(new_area.end, 377487360u);
    EXPECT_EQ((new_area.end - new_area.start) / 2048, 6004u);
}

TEST(VideoTable, DiscSectorsNumbersAreasAndFileNames) {
    EXPECT_EQ(aVideoLocations[0].disc_sector, 2576u);
    for (int i = 0; i < 16; ++i) {
        const VideoRecord& row = aVideoLocations[i];
        EXPECT_EQ(row.disc_sector, (row.iso_address + 0x3DF000) / 2048) << "row " << i;
        EXPECT_EQ(row.number, static_cast<std::uint32_t>(i));
        // Only the twelfth video moves to the new area.
        EXPECT_EQ(row.new_area, i == 11 ? 1 : 0) << "row " << i;
        char mix[32];
        char subs[32];
        std::snprintf(mix, sizeof mix, "subtitles/talv%02d.mix", i + 1);
        std::snprintf(subs, sizeof subs, "subtitles/subs%02d.mix", i + 1);
        EXPECT_STREQ(row.mix_file, mix);
        EXPECT_STREQ(row.subs_mix_file, subs);
        // Every frame's picture and sound fit a frame header's 16-bit fields.
        EXPECT_LT(row.size / row.frames, 2u * 65539u) << "row " << i;
    }
}

}  // namespace
}  // namespace talv
