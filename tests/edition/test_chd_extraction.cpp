// The BIN/CUE taken out of a CHD for a run: its names are made new before chdman writes them,
// so a view fault, which removes registered drafts, takes them too; and the holder removes its
// folder whole when the run ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fault_registry.h"
#include "common/view_fault.h"
#include "edition/dump/chd_dump.h"
#include "tests/edition_check/path_scope.h"
#include "tests/support/outside_tool.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
// A small CHD of one data track of zeros, made by chdman in root/dump.
fs::path small_chd(const fs::path& root) {
    const fs::path dump = root / "dump";
    fs::create_directories(dump);
    write_file(dump / "small.bin", std::vector<std::uint8_t>(300 * 2352, 0));
    write_file(dump / "small.cue", std::string("FILE \"small.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                                               "    INDEX 01 00:00:00\n"));
    const ToolRun made = run_tool(dump, "chdman createcd -i small.cue -o small.chd");
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return dump / "small.chd";
}

class ChdExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_missing("chdman").empty() || !chdman_on_path()) {
            GTEST_SKIP() << "chdman is not on the PATH (apt-get install mame-tools)";
        }
        fs::create_directories(root.path() / "work");
    }
    fs::path extraction() const { return root.path() / "english-cd" / "disc-from-chd.draft"; }

    TempDir root;
};

TEST_F(ChdExtraction, IsRemovedWholeWithItsHolder) {
    small_chd(root.path());
    const ScopedCurrentDir in_work(root.path() / "work");
    {
        DumpFromChd dump("../dump/small.chd");
        DumpRun rest;
        rest.check_only = true;
        ASSERT_FALSE(dump.extract(rest).stopped());
        EXPECT_EQ(dump.cue_path(), "../english-cd/disc-from-chd.draft/small.cue");
        EXPECT_EQ(fs::file_size(extraction() / "small.bin"), 300u * 2352u);
        EXPECT_TRUE(fs::exists(extraction() / "small.cue"));
    }
    EXPECT_FALSE(fs::exists(extraction()));
    EXPECT_TRUE(fs::exists(root.path() / "english-cd"));
}

// Ctrl-C while chdman takes the CHD apart (a chdman on the PATH that sends it, as a console
// would, and waits): chdman is stopped, and the folder still goes with its holder.
TEST_F(ChdExtraction, CtrlCStopsChdmanAndTheFolderGoes) {
    small_chd(root.path());
    const TempDir tools;
    write_file(tools.path() / "chdman", std::string("#!/bin/sh\nkill -INT $PPID\nexec sleep 20\n"));
    fs::permissions(tools.path() / "chdman", fs::perms::owner_all);
    const ScopedCurrentDir in_work(root.path() / "work");
    const InterruptCatcher catcher;
    {
        const PathScope path(tools.path().string() + ":/bin:/usr/bin");
        DumpFromChd dump("../dump/small.chd");
        DumpRun rest;
        rest.check_only = true;
        const StepResult stopped = dump.extract(rest);
        EXPECT_EQ(stopped.exit_code, static_cast<int>(kErrorCancelled)) << stopped.why;
        EXPECT_TRUE(fs::exists(extraction()));
    }
    EXPECT_FALSE(fs::exists(extraction()));
}

TEST_F(ChdExtraction, AViewFaultRemovesItsFilesAndSaysSo) {
    small_chd(root.path());
    const ScopedCurrentDir in_work(root.path() / "work");
    const std::string output = (root.path() / "out.txt").string();
    EXPECT_EXIT(
        {
            DumpFromChd dump("../dump/small.chd");
            DumpRun rest;
            rest.check_only = true;
            if (dump.extract(rest).stopped()) std::exit(201);
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::exit(200);
            // What a backend's handler does once it claimed a fault in another file's view.
            if (!fault::claim(kErrorIoDevice)) std::exit(203);
            say_view_fault("../english-cd/talvoren02.iso.draft", 0x1000, kErrorIoDevice);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    const std::vector<std::uint8_t> bytes = read_file(output);
    const std::string said(bytes.begin(), bytes.end());
    expect_lines(said, {"The unfinished \"../english-cd/disc-from-chd.draft/small.bin\" was "
                        "removed.",
                        "The unfinished \"../english-cd/disc-from-chd.draft/small.cue\" was "
                        "removed."});
    EXPECT_FALSE(fs::exists(extraction() / "small.bin"));
    EXPECT_FALSE(fs::exists(extraction() / "small.cue"));
}
#endif

}  // namespace
}  // namespace talv::test
