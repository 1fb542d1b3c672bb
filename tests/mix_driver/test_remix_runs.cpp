// Several remixes in one process, one after another: each must print and write exactly what the
// same run prints and writes in a process of its own, so no state of one run reaches the next.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mix/driver/command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "video_fixture.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

struct RunOutcome {
    int exit_code = 0;
    std::string output;
    std::uint64_t hackable = 0;
    std::map<std::string, std::uint64_t> vid_files;  // name -> hash

    bool operator==(const RunOutcome&) const = default;
};

class RemixRuns : public ::testing::Test {
protected:
    RemixRuns() : folder(root.path()) {}

    // Every run starts from the same tracks and a working folder without .vid files; a blocked
    // run finds a folder where its fifth .vid file goes, so it stops half way through the table.
    void fresh_start(bool blocked) {
        folder.write_tracks();
        for (const auto& entry : fs::directory_iterator(folder.work())) {
            if (entry.path().extension() == ".vid") fs::remove(entry.path());
        }
        if (blocked) fs::create_directory(folder.work() / "talv05.vid");
    }
    RunOutcome outcome(const test::RunResult& run) const {
        RunOutcome result{run.exit_code, run.output, test::file_hash(folder.hackable()), {}};
        for (const auto& entry : fs::directory_iterator(folder.work())) {
            if (entry.path().extension() == ".vid" && entry.is_regular_file()) {
                result.vid_files[entry.path().filename().string()] = test::file_hash(entry.path());
            }
        }
        return result;
    }
    test::RunResult remix(std::vector<std::string> args) const {
        test::ScopedCurrentDir cwd(folder.work());
        args.insert(args.begin(), "talv-mix");
        return test::run_main(mix_main, args);
    }
    // The run in a forked child that has run no remix before; its output comes back in a file.
    RunOutcome in_fresh_process(const std::vector<std::string>& args, bool blocked) {
        fresh_start(blocked);
        const fs::path output = root.path() / "child-output.txt";
        const test::ChildExit child = test::in_child([&] {
            const test::RunResult run = remix(args);
            std::ofstream(output, std::ios::binary) << run.output;
            return run.exit_code;
        });
        EXPECT_TRUE(child.exited);
        std::ifstream in(output, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // The child's exit status holds the low 8 bits of the exit value.
        const int exit_code = child.status == 0xFF ? -1 : child.status;
        return outcome({exit_code, text});
    }

    test::TempDir root;
    test::RemixFolder folder;
};

TEST_F(RemixRuns, EachRunInOneProcessMatchesTheSameRunInAFreshProcess) {
    // Different modes and options one after another: a table, an area, an option or the .vid
    // counter left by one run would change the places, the files read or the files written of
    // the next. The blocked run stops after four rows, with part of its table rewritten.
    struct Run {
        std::vector<std::string> args;
        bool blocked;
    };
    const std::vector<Run> runs = {
        {{"-m0"}, false},          {{}, false},           {{"-m2", "-wvid"}, false},
        {{"-wvid", "-vi"}, true},  {{"-wvid"}, false},    {{"-vg", "-test"}, false},
        {{}, false},
    };
    std::vector<RunOutcome> fresh;
    for (const Run& run : runs) fresh.push_back(in_fresh_process(run.args, run.blocked));
    ASSERT_EQ(fresh[0].exit_code, 0) << fresh[0].output;
    // The runs differ from each other, so a run repeating the one before would be noticed.
    EXPECT_NE(fresh[0].hackable, fresh[1].hackable);
    EXPECT_NE(fresh[1].output, fresh[5].output);
    EXPECT_EQ(fresh[2].vid_files.size(), 16u);
    EXPECT_EQ(fresh[3].exit_code, -1);
    EXPECT_EQ(fresh[3].vid_files.size(), 4u);

    for (std::size_t i = 0; i < runs.size(); ++i) {
        fresh_start(runs[i].blocked);
        const RunOutcome in_process = outcome(remix(runs[i].args));
        EXPECT_EQ(in_process.exit_code, fresh[i].exit_code) << "run " << i;
        EXPECT_EQ(in_process.output, fresh[i].output) << "run " << i;
        EXPECT_EQ(in_process.hackable, fresh[i].hackable) << "run " << i;
        EXPECT_EQ(in_process.vid_files, fresh[i].vid_files) << "run " << i;
    }
}

}  // namespace
}  // namespace talv
#endif
