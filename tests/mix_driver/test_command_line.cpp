/*
 * Drives the video remix program's command line inside the test process and checks what it prints,
 * what it returns and which option flags it sets. Accepted words are used twice: once for a full
 * run, which ends at the missing original track, and once through the parser alone, because the
 * run shows nothing of the flags. The fixture supplies the folders that make every accepted run
 * stop at that same point. Output is compared as a whole, so an extra or missing line break fails
 * too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/win_error.h"
#include "mix/driver/command_line.h"
#include "mix/driver/mix_options.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::run_main;

const std::string kBanner = "Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n";
const std::string kUsage =
    "Use: talv-mix [<option>] output.iso\n"
    "Opt: \"-test\" do not write videos to the output ISO.\n"
    "Opt: \"-wvid\" to write Talvoren .vid files to the PC.\n"
    "Opt: \"-m0\"   to take video and subs from a single MIX file.\n"
    "Opt: \"-m1\"   to merge subtitles from a subs-only MIX file.\n"
    "Opt: \"-m2\"   to merge subtitles from a 2nd MIX file.\n"
    "Opt: \"-vi\"   to display each video's stats.\n"
    "Opt: \"-vg\"   to display each video's graph.\n"
    "\nAborting!\n";
// Unlike kUsage, this text ends without a line break.
const std::string kNoOriginal =
    "Unable to open original ISO track \"../english-cd/talvoren02.iso.original\" for "
    "reading!\nAborting!";

// Runs in an empty working folder beside an empty english-cd folder: past the options, the run
// stops at the missing original track.
class MixCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder exists but holds no track, so the open fails with file not found; on Windows
        // a missing folder would give a different code, path not found.
        std::filesystem::create_directories(folder.path() / "english-cd");
        std::filesystem::create_directories(folder.path() / "work");
        cwd = std::make_unique<test::ScopedCurrentDir>(folder.path() / "work");
    }
    // Takes its own copy of the words, so adding the program name leaves the caller's case
    // unchanged for options_of.
    test::RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "talv-mix");
        return run_main(mix_main, args);
    }
    // The options the same words give the run.
    static MixOptions options_of(std::vector<std::string> args) {
        args.insert(args.begin(), "talv-mix");
        std::vector<const char*> argv;
        // The pointers refer to the strings in args, so args must not change between here and the
        // parse.
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        OutputCapture quiet;
        const std::optional<MixOptions> options =
            read_mix_command_line(static_cast<int>(argv.size()), argv.data());
        // An ASSERT cannot be used in a function that returns a value; a refused command line is
        // recorded as a failure and the default options are returned.
        EXPECT_TRUE(options.has_value());
        return options.value_or(MixOptions{});
    }
    // Declared before cwd and so destroyed after it: the working folder is left before its parent
    // goes away.
    test::TempDir folder;
    std::unique_ptr<test::ScopedCurrentDir> cwd;
};

TEST_F(MixCommandLine, HelpAndUnknownOptionsPrintUsageAndOpenNothing) {
    struct Case { std::vector<std::string> args; std::string after_banner; };
    // Words are taken from left to right and the first that ends the run decides: "-h" prints the
    // usage before "-bogus" is looked at, while "-m3" is reported although "-h" follows.
    const Case cases[] = {
        {{"-h"}, kUsage},
        {{"-H"}, kUsage},
        {{"-test", "-h", "-bogus"}, kUsage},
        {{"output.iso"}, "Unknown option \"output.iso\"!\n\n" + kUsage},
        {{"-vi", "-m3", "-h"}, "Unknown option \"-m3\"!\n\n" + kUsage},
        {{"test"}, "Unknown option \"test\"!\n\n" + kUsage},
        {{"-help"}, "Unknown option \"-help\"!\n\n" + kUsage},
        {{""}, "Unknown option \"\"!\n\n" + kUsage},
    };
    for (const Case& c : cases) {
        const auto result = run(c.args);
        // The label reads args[0], so each case here needs at least one word, even an empty one.
        EXPECT_EQ(result.exit_code, -1) << c.args[0];
        // No track was opened: the missing-original message never appears.
        EXPECT_EQ(result.output, kBanner + c.after_banner) << c.args[0];
    }
}

TEST_F(MixCommandLine, OptionsSetTheirFlagsBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::uint8_t write_videos, vid_files, subs_only, second_mix, stats, graph;
    };
    // The last "-m" word wins: "-m2" then "-m0" leaves both merge flags 0. Without one the flags
    // are those of "-m1". "-vg" sets the stats flag as well, and a later "-vi" does not clear the
    // graph flag.
    const Case cases[] = {
        {{},                    1, 0, 1, 0, 0, 0},
        {{"-test"},             0, 0, 1, 0, 0, 0},
        {{"-TEST"},             0, 0, 1, 0, 0, 0},
        {{"-wvid"},             1, 1, 1, 0, 0, 0},
        {{"-WVid"},             1, 1, 1, 0, 0, 0},
        {{"-m0"},               1, 0, 0, 0, 0, 0},
        {{"-m1"},               1, 0, 1, 0, 0, 0},
        {{"-M2"},               1, 0, 0, 1, 0, 0},
        {{"-m2", "-m0"},        1, 0, 0, 0, 0, 0},
        {{"-m0", "-m1"},        1, 0, 1, 0, 0, 0},
        {{"-m1", "-m2"},        1, 0, 0, 1, 0, 0},
        {{"-vi"},               1, 0, 1, 0, 1, 0},
        {{"-vg"},               1, 0, 1, 0, 1, 1},
        {{"-VG", "-vi"},        1, 0, 1, 0, 1, 1},
        {{"-test", "-test"},    0, 0, 1, 0, 0, 0},
        {{"-wvid", "-m2", "-vg", "-test"}, 0, 1, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const auto result = run(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        // Even "-test" ends here, since the original track is needed whether or not videos are
        // written.
        EXPECT_EQ(result.exit_code, static_cast<int>(kErrorFileNotFound)) << label;
        EXPECT_EQ(result.output, kBanner + kNoOriginal) << label;
        const MixOptions options = options_of(c.args);
        EXPECT_EQ(options.bWriteVideos, c.write_videos) << label;
        EXPECT_EQ(options.bWriteVidFiles, c.vid_files) << label;
        EXPECT_EQ(options.bMergeSubsOnly, c.subs_only) << label;
        EXPECT_EQ(options.bMergeSecondMix, c.second_mix) << label;
        EXPECT_EQ(options.bShowVideoStats, c.stats) << label;
        EXPECT_EQ(options.bShowVideoGraph, c.graph) << label;
    }
}

}  // namespace
}  // namespace talv
