// Hostile ends of a talv-edition -xdelta run in a child process, with the real xdelta3: Ctrl-C
// sent by another process while the proof is compared, and a volume that fills while the proof
// is applied (a size-limited tmpfs: root only, skipped with the reason elsewhere). Each ends
// with the patch's drafts gone, true words and its own code; the edition built before stays.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "edition/build/file_compare.h"
#include "tests/edition/edition_child.h"
#include "tests/edition_check/check_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/small_disk.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

class EditionInterrupts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xdelta3_on_path()) GTEST_SKIP() << "xdelta3 is not on the PATH (apt-get install xdelta3)";
    }
    // What a stopped step 6 leaves: the edition it was given, no patch and none of its drafts.
    void expect_edition_and_no_patch(const std::string& output) const {
        EXPECT_NE(output.find("\nEnglish edition built: ../english-cd/talvoren02.iso ("),
                  std::string::npos)
            << output;
        EXPECT_TRUE(fs::is_regular_file(disc.paths.hackable));
        EXPECT_EQ(file_hash(disc.paths.original), disc.original_hash);
        for (const char* name : {"talvoren02.xdelta", "talvoren02.xdelta.txt",
                                 "talvoren02.xdelta-draft", "talvoren02.xdelta-proof.iso",
                                 "talvoren02.iso.draft"}) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(cd / name))) << name << "\n" << output;
        }
    }

    CheckDisc disc;
    fs::path cd = disc.paths.original.parent_path();
};

// The child says when the compare has begun (its process id, through a pipe) and waits there for
// Ctrl-C, which this process sends as a user at the terminal would.
TEST_F(EditionInterrupts, CtrlCDuringTheProofsCompareRemovesThePatchsDraftsAndSaysSo) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    bool told = false;
    const CompareProgressHook hook([&](std::uint64_t) {
        if (told) return;
        told = true;
        const pid_t self = ::getpid();
        (void)!::write(started[1], &self, sizeof self);
        for (int i = 0; i < 2000 && !interrupted(); ++i) ::usleep(10'000);
    });
    std::thread user([&] {
        pid_t child = 0;
        if (::read(started[0], &child, sizeof child) == static_cast<ssize_t>(sizeof child)) {
            ::kill(child, SIGINT);
        }
    });
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {"-xdelta"});
    ::close(started[1]);  // a child that never began the compare leaves the user waiting no more
    user.join();
    ::close(started[0]);

    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.output;
    EXPECT_EQ(run.status, static_cast<int>(kErrorCancelled & 0xFF)) << run.output;
    EXPECT_EQ(last_line(run.output),
              "The proof was stopped (Ctrl-C) before it could compare the whole patched original "
              "with the edition; the patch's drafts were removed.\n");
    EXPECT_NE(run.output.find("\nStep 6: the distribution patch.\n"), std::string::npos);
    expect_edition_and_no_patch(run.output);
    // The log tells of this run, to its end.
    EXPECT_EQ(last_line(log_as_printed(disc.paths.work / "edition.log")), last_line(run.output));
}

// English-cd/ on a tmpfs with room for every file the run makes (step 3 counts them), filled
// as step 6 begins: the patch (a few MB) still fits, the proof (the whole track) does not. The original stays on the big disk, so
// its holes take no room as xdelta3 reads it.
TEST_F(EditionInterrupts, AFullDiskDuringTheProofEndsWithTheDiskFullCode) {
    const SmallDisk small(cd, "1200m", "talvoren02.iso.original");
    if (!small.ready()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    EditionHooks hooks;
    hooks.at_step = [&](int step) {
        if (step == 6) small.fill(48 << 20);
    };
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {"-xdelta"}, hooks);
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.output;
    EXPECT_EQ(run.status, 112) << run.output;
    const std::string said = last_line(run.output);
    EXPECT_EQ(said.rfind("xdelta3 failed to apply the patch to the original (exit code ", 0), 0u)
        << run.output;
    const std::string reason = "): the drive of \"../english-cd/\" is full (" + kErrorWord +
                               "112: the disk is full). The patch's drafts were removed; make "
                               "room there and run again.\n";
    ASSERT_GT(said.size(), reason.size()) << run.output;
    EXPECT_EQ(said.substr(said.size() - reason.size()), reason) << run.output;
    fs::remove(cd / "filler");
    expect_edition_and_no_patch(run.output);
}

}  // namespace
}  // namespace talv::test
#endif
