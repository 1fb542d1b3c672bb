// run_child_process under a caller's InterruptCatcher: a Ctrl-C that came before the call means
// no child runs on, and a child ended by the same Ctrl-C (a terminal sends it to the whole
// process group) is said cancelled, not failed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/platform.h"
#include "path_scope.h"
#include "tests/support/ctrl_c.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

// The caller looks between its stages, but a Ctrl-C just before one starts is not lost: the
// child does not run to its end.
TEST(ChildInterrupts, ACtrlCBeforeTheCallStopsTheChild) {
    test::TempDir folder;
    // The helper is built beside this test, in its working directory; found through the PATH.
    test::PathScope path(fs::current_path().string());
    const std::string out = (folder.path() / "args.txt").string();
    const char* const argv[] = {"talv_args_echo", out.c_str(), "ran", nullptr};
    const InterruptCatcher catcher;
    if (!test::send_ctrl_c()) GTEST_SKIP() << test::kNoCtrlC;
    int exit_code = 0;
    EXPECT_EQ(system_platform().run_child_process(argv, exit_code), kErrorCancelled);
    EXPECT_EQ(exit_code, -1);
#if !defined(_WIN32)
    EXPECT_FALSE(fs::exists(out)) << "not started at all";
#endif
    EXPECT_TRUE(interrupted()) << "the caller's catcher still tells";
}

#if !defined(_WIN32)

// The child has ended with a code of its own by the time the waiting process sees the Ctrl-C
// that came with it: the waiter is stopped, gets SIGINT, and goes on only once the child is gone.
// The call says cancelled.
TEST(ChildInterruptsPosix, AChildEndedAsCtrlCCameIsCancelledNotFailed) {
    test::TempDir folder;
    const fs::path script = folder.path() / "quits";
    test::write_file(script, std::string("#!/bin/sh\n"
                                         "kill -STOP $PPID\n"
                                         "kill -INT $PPID\n"
                                         "(/bin/sleep 0.3; kill -CONT $PPID) >/dev/null 2>&1 &\n"
                                         "exit 3\n"));
    fs::permissions(script, fs::perms::owner_all);
    test::PathScope path(folder.path().string());
    const char* const argv[] = {"quits", nullptr};
    const auto start = std::chrono::steady_clock::now();
    int exit_code = 0;
    EXPECT_EQ(system_platform().run_child_process(argv, exit_code), kErrorCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(interrupted()) << "its own catcher was the outermost, and has gone";
}

#endif

}  // namespace
}  // namespace talv
