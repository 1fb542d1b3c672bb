#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mix/driver/command_line.h"
#include "mix/driver/mix_options.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/remix_run.h"
#include "mix/driver/track_setup.h"
#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv {
namespace {

// Size in bytes of the hackable track once a remix has opened it: 0x168 times 1 MiB, or 360 MiB. A
// run that fails later leaves this size too.
constexpr std::uint64_t kRemixedTrack = 0x16800000;

// Steps on by one character after a match, so overlapping matches count separately: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// A stand-in disc in a scratch folder, remixed in-process in its working folder as talv-mix
// starts (banner, options, a run of its own); the run is kept to read what it recorded.
class MixEndToEnd : public ::testing::Test {
protected:
    // googletest makes a new fixture for each test, so every test starts from a newly built disc.
    // The hash has to be taken here, before a run could touch the original.
    void SetUp() override {
        paths = standin::build_standin_disc(root.path());
        original_hash = test::file_hash(paths.original);
    }
    test::RunResult run(std::vector<std::string> args) {
        test::ScopedCurrentDir cwd(paths.work);
        args.insert(args.begin(), "talv-mix");
        std::unique_ptr<RemixRun> run;
        auto result = test::run_main(
            [&run](int argc, const char* const* argv) {
                // No options means no RemixRun is made: the exit code is -1 and the table read
                // after the call is the global aVideoLocations instead of a run's own.
                const std::optional<MixOptions> options = read_mix_command_line(argc, argv);
                if (!options) return -1;
                // Owned outside the lambda so that its table outlives run_main.
                run = std::make_unique<RemixRun>(*options);
                return static_cast<int>(remix_track_pair(*run));
            },
            args);
        // What the run leaves for the overlays.
        const VideoTable& table = run ? run->aVideoLocations : aVideoLocations;
        // Built from the table as the run left it, so it holds the locations the overlays should
        // now carry.
        const OverlayBlock block = build_overlay_video_block(table);
        last_block.assign(block.begin(), block.end());
        for (int i = 0; i < kVideoCount; ++i) last_sizes[i] = table[static_cast<std::size_t>(i)].size;
        return result;
    }
    void expect_original_untouched() { EXPECT_EQ(test::file_hash(paths.original), original_hash); }
    std::vector<std::uint8_t> hackable_at(std::uint64_t at, std::size_t count) {
        return test::read_file_range(paths.hackable, at, count);
    }
    std::vector<std::uint8_t> original_at(std::uint64_t at, std::size_t count) {
        return test::read_file_range(paths.original, at, count);
    }

    test::TempDir root;
    standin::StandinPaths paths;
    std::uint64_t original_hash = 0;
    std::vector<std::uint8_t> last_block;
    std::uint32_t last_sizes[kVideoCount] = {};
};

// Last line of a successful remix. Tests compare it with the very end of the output, so text
// printed after it fails them too.
const std::string kOverlayTail =
    "Updating video locations for program overlay \"Anime Mode, Level 1 (hard)\".\n";

TEST_F(MixEndToEnd, DefaultRunRemixesEveryVideoAndRewritesTheOverlays) {
    const auto result = run({});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(count_of(result.output, "Processing Video File \"subtitles/subs"), 16u);
    EXPECT_EQ(count_of(result.output, "Processing Video File \"subtitles/talv"), 0u);
    EXPECT_EQ(count_of(result.output, "Output: "), 16u);
    EXPECT_NE(result.output.find("at ISO addr 0x15c46000.\n"), std::string::npos);
    EXPECT_NE(result.output.find("at ISO addr 0x00129000.\n"), std::string::npos);
    EXPECT_EQ(count_of(result.output, "Max Frame Size"), 0u);
    // Stops the test on short output; otherwise the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(result.output.size(), kOverlayTail.size());
    EXPECT_EQ(result.output.substr(result.output.size() - kOverlayTail.size()), kOverlayTail);

    EXPECT_EQ(std::filesystem::file_size(paths.hackable), kRemixedTrack);
    expect_original_untouched();
    // The list ends at the entry whose region_start is 0.
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        // Turns a RAM address into a track offset, the region's first byte being at RAM 0x10000.
        // For a region at 0x9000, a table at RAM 0x19394 would be read at 0x12394.
        EXPECT_EQ(hackable_at(overlay->region_start + overlay->table_ram - 0x10000, 192),
                  last_block)
            << overlay->name;
    }
    // The rebuilt video of row 11 now starts the new area: a frame header, then row 0.
    const auto head = hackable_at(0x15C46000, 6);
    EXPECT_EQ(head[4], 0xFF);
    EXPECT_EQ(head[5], 0xFF);
    // Without -wvid no stream file may be left in the working folder.
    EXPECT_FALSE(std::filesystem::exists(paths.work / "talv01.vid"));
}

// The second run gets a new RemixRun but works over the track the first one already grew and
// filled, so leftovers that influenced the result would change the hash.
TEST_F(MixEndToEnd, SecondRunGivesTheSameHackableTrack) {
    ASSERT_EQ(run({}).exit_code, 0);
    const std::uint64_t first = test::file_hash(paths.hackable);
    ASSERT_EQ(run({}).exit_code, 0);
    EXPECT_EQ(test::file_hash(paths.hackable), first);
    expect_original_untouched();
}

TEST_F(MixEndToEnd, EveryModeRemixesFromItsOwnFiles) {
    struct Case {
        const char* option;
        std::size_t talv_lines;
        std::size_t subs_lines;
    };
    // -m2 reads both files for each video, giving 32 "Processing" lines but still 16 outputs. The
    // three runs follow each other over the same hackable track.
    const Case cases[] = {{"-m0", 16, 0}, {"-m1", 0, 16}, {"-m2", 16, 16}};
    for (const Case& c : cases) {
        const auto result = run({c.option});
        EXPECT_EQ(result.exit_code, 0) << c.option << "\n" << result.output;
        EXPECT_EQ(count_of(result.output, "Processing Video File \"subtitles/talv"), c.talv_lines)
            << c.option;
        EXPECT_EQ(count_of(result.output, "Processing Video File \"subtitles/subs"), c.subs_lines)
            << c.option;
        EXPECT_EQ(count_of(result.output, "Output: "), 16u) << c.option;
        EXPECT_EQ(std::filesystem::file_size(paths.hackable), kRemixedTrack) << c.option;
        expect_original_untouched();
    }
}

TEST_F(MixEndToEnd, VidFilesHoldTheRebuiltStreams) {
    const auto result = run({"-wvid"});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    char name[16];
    for (int i = 0; i < kVideoCount; ++i) {
        std::snprintf(name, sizeof name, "talv%02d.vid", i + 1);
        ASSERT_TRUE(std::filesystem::exists(paths.work / name)) << name;
        // Table index 0 belongs to talv01.vid, hence i + 1 in the name and i in last_sizes.
        EXPECT_EQ(std::filesystem::file_size(paths.work / name), last_sizes[i]) << name;
    }
    // Row 0 stays at 0x129000: its .vid file is what the track holds there.
    const auto vid = test::read_file(paths.work / "talv01.vid");
    EXPECT_EQ(hackable_at(0x129000, vid.size()), vid);
    expect_original_untouched();
}

TEST_F(MixEndToEnd, StatisticsAndGraphsFollowEachOutputLine) {
    const auto stats = run({"-vi", "-test"});
    ASSERT_EQ(stats.exit_code, 0);
    EXPECT_EQ(count_of(stats.output, "  Max Frame Size"), 16u);
    EXPECT_EQ(count_of(stats.output, "  Frame Rate (in KB/s):\n"), 16u);
    EXPECT_EQ(count_of(stats.output, "Frame Rate Over Time"), 0u);

    const auto graph = run({"-vg", "-test"});
    ASSERT_EQ(graph.exit_code, 0);
    EXPECT_EQ(count_of(graph.output, "  Max Frame Size"), 16u);
    EXPECT_EQ(count_of(graph.output, "Frame Rate Over Time (in KB/s) \"+++\"=AVG \"---\"=MAX:\n"),
              16u);
    // One line per second of video: the longest, row 10 with 2134 frames, ends with 177s.
    EXPECT_EQ(count_of(graph.output, "\n000s+++ "), 16u);
    EXPECT_EQ(count_of(graph.output, "\n177s+++ "), 1u);
    // Searched without the "+++" so that a line for second 178 fails the test whatever follows its
    // label.
    EXPECT_EQ(count_of(graph.output, "\n178s"), 0u);
    expect_original_untouched();
}

TEST_F(MixEndToEnd, HelpAndUnknownOptionOpenNoTrack) {
    for (const char* option : {"-h", "output.iso"}) {
        const auto result = run({option});
        // The same -1 that the lambda in run() returns when the command line yields no options.
        EXPECT_EQ(result.exit_code, -1) << option;
        EXPECT_EQ(result.output.find("Processing"), std::string::npos) << option;
        // The hackable track was never opened, so it did not grow.
        EXPECT_EQ(std::filesystem::file_size(paths.hackable), standin::kOriginalTrackSize);
        expect_original_untouched();
    }
}

TEST_F(MixEndToEnd, MissingSubtitleFileStopsBeforeTheOverlays) {
    std::filesystem::remove(paths.work / "subtitles" / "subs03.mix");
    const auto result = run({});
    // 2 is the Windows code for a file that was not found, passed through as the exit code.
    EXPECT_EQ(result.exit_code, 2);
    const std::string tail =
        "Processing Video File \"subtitles/subs03.mix\".\n"
        "Unable to open video file for reading!\nAborting!";
    ASSERT_GE(result.output.size(), tail.size());
    EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
    // Grown all the same; the overlays keep the stand-in's original tables.
    EXPECT_EQ(std::filesystem::file_size(paths.hackable), kRemixedTrack);
    // One overlay's 192-byte table, compared with the same place in the original: the tables are
    // rewritten only after the videos, so a failure at the third file must leave it as it was.
    EXPECT_EQ(hackable_at(0x12394, 192), original_at(0x12394, 192));
    expect_original_untouched();
}

}  // namespace
}  // namespace talv
