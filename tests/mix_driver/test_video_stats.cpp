#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/output.h"
#include "mix/driver/video_stats.h"

namespace talv {
namespace {

const std::string kSizeScale =
    " 12K 13K 14K 15K 16K 17K 18K 19K 20K 21K 22K 23K 24K 25K 26K 27K 28K 29K 30K";
const std::string kRateScale =
    " 180 190 200 210 220 230 240 250 260 270 280 290 300 310 320 330 340 350 360";
const std::string kGraphTitle = "Frame Rate Over Time (in KB/s) \"+++\"=AVG \"---\"=MAX:\n";
const std::string kGraphScale = "\n   " + kRateScale + "\n";

// A row of 19 percentages, all 0 but the ones given as {column, percent}.
std::string percent_row(std::vector<std::pair<int, int>> set) {
    std::string row;
    for (int column = 0; column < 19; ++column) {
        int percent = 0;
        for (auto [at, value] : set) {
            if (at == column) percent = value;
        }
        char cell[8];
        std::snprintf(cell, sizeof cell, " %2d%%", percent);
        row += cell;
    }
    return row;
}

std::string stats_of(const std::vector<std::uint32_t>& sizes) {
    OutputCapture capture;
    print_video_stats(sizes);
    return capture.take();
}

std::string graph_of(const std::vector<std::uint32_t>& sizes) {
    OutputCapture capture;
    print_video_graph(sizes);
    return capture.take();
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(VideoStats, OneFrameFillsOneColumnOfEachTable) {
    // 20000 bytes round up to 20K; the window is 12 x 20000 = 240000 bytes: 235 KB/s, counted
    // in the 240 column (23.4 steps, rounded up).
    EXPECT_EQ(stats_of({20000}),
              "  Max Frame Size 20000 bytes, Max Frame Rate 235 KB/s.\n\n"
              "  Frame Size (in KB):\n   " +
                  kSizeScale + "\n   " + percent_row({{8, 100}}) +
                  "\n\n"
                  "  Frame Rate (in KB/s):\n   " +
                  kRateScale + "\n   " + percent_row({{6, 100}}) + "\n\n");
    // The graph rounds to the nearest step: 240000 is 23.4 steps, so 23 (230 KB/s).
    EXPECT_EQ(graph_of({20000}), kGraphTitle + kGraphScale + "000s" + repeat("+++ ", 6) + "\n\n");
}

TEST(VideoStats, OutOfRangeSizesAndRatesClampToTheEndColumns) {
    // 5 KB frames (a 60 KB/s window) count as 12K and 180; 40 KB frames (480 KB/s) as 30K and 360.
    const std::string small = stats_of({5120, 5120, 5120});
    EXPECT_NE(small.find(kSizeScale + "\n   " + percent_row({{0, 100}}) + "\n\n"),
              std::string::npos);
    EXPECT_NE(small.find(kRateScale + "\n   " + percent_row({{0, 100}}) + "\n\n"),
              std::string::npos);
    EXPECT_EQ(small.rfind("  Max Frame Size  5120 bytes, Max Frame Rate  60 KB/s.\n\n", 0), 0u);

    const std::string large = stats_of({40960, 40960});
    EXPECT_NE(large.find(kSizeScale + "\n   " + percent_row({{18, 100}}) + "\n\n"),
              std::string::npos);
    EXPECT_NE(large.find(kRateScale + "\n   " + percent_row({{18, 100}}) + "\n\n"),
              std::string::npos);
    // The graph clamps too: one "+++ " at 180 for the small, 19 at 360 for the large.
    EXPECT_EQ(graph_of({5120}), kGraphTitle + kGraphScale + "000s+++ \n\n");
    EXPECT_EQ(graph_of({40960}), kGraphTitle + kGraphScale + "000s" + repeat("+++ ", 19) + "\n\n");
}

TEST(VideoStats, PercentagesRoundDownEach) {
    // Three frames in three size columns: 33% each, 99% in all.
    const std::string out = stats_of({12288, 16384, 20480});
    EXPECT_NE(out.find(kSizeScale + "\n   " + percent_row({{0, 33}, {4, 33}, {8, 33}}) + "\n\n"),
              std::string::npos);
}

TEST(VideoStats, HistogramRoundsRatesUpWhileTheGraphRoundsToNearest) {
    // Windows: 12 x 16000 = 192000, then 11 x 16000 + 12416 = 188416 (184 KB/s): both in 190.
    const std::string histogram = stats_of({16000, 12416});
    EXPECT_NE(histogram.find(kRateScale + "\n   " + percent_row({{1, 100}}) + "\n\n"),
              std::string::npos);

    // Windows 192000 and 184832 average 188416: drawn to 180, the largest (18.75 steps) to 190.
    EXPECT_EQ(graph_of({16000, 8832}), kGraphTitle + kGraphScale + "000s+++ --- \n\n");
    // Windows 192000 and 186880 average 189440 (185 KB/s): drawn to 190, as is the largest.
    EXPECT_EQ(graph_of({16000, 10880}), kGraphTitle + kGraphScale + "000s+++ +++ \n\n");
}

TEST(VideoStats, GraphLineDrawsAverageThenMaximum) {
    // Eleven windows of 204000 and a last one of 11 x 17000 + 48520 = 235520: the average
    // rounds to 20 steps, the largest to 23.
    std::vector<std::uint32_t> sizes(11, 17000);
    sizes.push_back(48520);
    EXPECT_EQ(graph_of(sizes),
              kGraphTitle + kGraphScale + "000s" + repeat("+++ ", 3) + repeat("--- ", 3) + "\n\n");
}

TEST(VideoStats, GraphRepeatsTheScaleEveryTwentyLines) {
    // 241 frames: 20 full lines, then line 20 with one frame.
    const std::vector<std::uint32_t> sizes(241, 20000);
    std::string expected = kGraphTitle + kGraphScale;
    char label[8];
    for (int line = 0; line < 20; ++line) {
        std::snprintf(label, sizeof label, "%03ds", line);
        expected += label + repeat("+++ ", 6) + "\n";
    }
    expected += kGraphScale + "020s" + repeat("+++ ", 6) + "\n\n";
    EXPECT_EQ(graph_of(sizes), expected);
}

TEST(VideoStats, WindowRunsOnAcrossGraphLines) {
    // Twelve frames of 10000, then twelve of 30000: line 1's windows climb from 140000 to
    // 360000 (13.7 to 35.2 steps), averaging 250000 (24.4): drawn to 240, the largest to 350.
    std::vector<std::uint32_t> sizes(12, 10000);
    sizes.insert(sizes.end(), 12, 30000);
    EXPECT_EQ(graph_of(sizes), kGraphTitle + kGraphScale + "000s+++ \n" + "001s" +
                                   repeat("+++ ", 7) + repeat("--- ", 11) + "\n\n");
}

}  // namespace
}  // namespace talv
