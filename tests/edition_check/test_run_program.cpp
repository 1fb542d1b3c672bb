// run_child_process on both backends: arguments reach the program exactly (blanks, quotes and
// backslashes, as the Windows command line must quote them), its exit code comes back, and a
// program that is not there is kErrorFileNotFound. On POSIX also: a program that is there but
// cannot start says why, the wait gives notes and stops on Ctrl-C, and the child ends with the
// process that started it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "path_scope.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;

TEST(RunProgram, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
    test::TempDir folder;
    // The helper is built beside this test, in its working directory; found through the PATH.
    test::PathScope path(fs::current_path().string());
    const std::string out = (folder.path() / "args.txt").string();
    const char* const argv[] = {"talv_args_echo", out.c_str(),
                                "plain", "two words", "", "quote\"inside", "trailing\\",
                                "back\\\\slash \"quoted\"", "a\\b c", nullptr};
    int exit_code = -1;
    ASSERT_EQ(system_platform().run_child_process(argv, exit_code), kErrorSuccess);
    EXPECT_EQ(exit_code, 7);
    const std::vector<std::uint8_t> bytes = test::read_file(out);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "[plain]\n[two words]\n[]\n[quote\"inside]\n[trailing\\]\n"
              "[back\\\\slash \"quoted\"]\n[a\\b c]\n");
}

TEST(RunProgram, AProgramThatIsNotOnThePathIsFileNotFound) {
    test::TempDir empty;
    test::PathScope path(empty.path().string());
    const char* const argv[] = {"talv-no-such-program", nullptr};
    int exit_code = 0;
    EXPECT_EQ(system_platform().run_child_process(argv, exit_code), kErrorFileNotFound);
    EXPECT_EQ(exit_code, -1);
}

#if !defined(_WIN32)

class RunScript : public ::testing::Test {
protected:
    // A script in a folder of its own, which is the whole PATH.
    void script(const std::string& name, const std::string& text, fs::perms mode) {
        const fs::path file = folder.path() / name;
        test::write_file(file, text);
        fs::permissions(file, mode);
    }
    std::string pid_file() const { return (folder.path() / "pid").string(); }
    // Waits up to 10 s for the script to have written its process id.
    pid_t wait_for_pid() const {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(pid_file());
            pid_t pid = 0;
            if (in >> pid && pid > 0) return pid;
            ::usleep(10'000);
        }
        return 0;
    }
    // Alive: there, and not a zombie nobody has reaped yet.
    static bool alive(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }

    test::TempDir folder;
    const fs::perms kRunnable = fs::perms::owner_all;
};

// Not there, there but not startable, there and started: three different answers.
TEST_F(RunScript, AProgramThatCannotStartSaysWhy) {
    script("no-interpreter", "#!/nonexistent/interpreter\nexit 0\n", kRunnable);
    script("not-executable", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
    script("fine", "#!/bin/sh\nexit 3\n", kRunnable);
    test::PathScope path(folder.path().string());
    struct Case { const char* program; WinError code; int exit_code; };
    const Case cases[] = {
        {"no-such-program", kErrorFileNotFound, -1},
        {"no-interpreter",  kErrorBadExeFormat, -1},
        {"not-executable",  kErrorAccessDenied, -1},
        {"fine",            kErrorSuccess,      3},
    };
    for (const Case& c : cases) {
        const char* const argv[] = {c.program, nullptr};
        int exit_code = 99;
        EXPECT_EQ(system_platform().run_child_process(argv, exit_code), c.code) << c.program;
        EXPECT_EQ(exit_code, c.exit_code) << c.program;
    }
}

// The child runs until the second note has come, so the notes do not hang on how fast the
// machine is: one each period of the wait, counted in order.
TEST_F(RunScript, ALongWaitGivesANoteEveryPeriod) {
    const std::string flag = (folder.path() / "two-notes").string();
    script("slow", "#!/bin/sh\nwhile [ ! -e '" + flag + "' ]; do /bin/sleep 0.05; done\nexit 4\n",
           kRunnable);
    test::PathScope path(folder.path().string());
    std::vector<unsigned> notes;
    const ChildWait wait{1, [&](unsigned seconds) {
                             notes.push_back(seconds);
                             if (notes.size() == 2) test::write_file(flag, std::string("go"));
                         }};
    const char* const argv[] = {"slow", nullptr};
    int exit_code = 0;
    EXPECT_EQ(system_platform().run_child_process(argv, wait, exit_code), kErrorSuccess);
    EXPECT_EQ(exit_code, 4);
    ASSERT_GE(notes.size(), 2u);
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i], i + 1) << i;
}

// Ctrl-C during the wait: the child is killed and reaped, the call says it was cancelled, and
// the handler of SIGINT is the one there before.
TEST_F(RunScript, CtrlCStopsTheChildAndTheWait) {
    script("sleeper", "#!/bin/sh\necho $$ > '" + pid_file() + "'\nexec /bin/sleep 30\n", kRunnable);
    test::PathScope path(folder.path().string());
    const test::ChildExit end = test::in_child([&] {
        const pid_t waiter = ::getpid();
        if (::fork() == 0) {  // the user at the keyboard
            const pid_t pid = wait_for_pid();
            ::usleep(100'000);
            ::kill(waiter, SIGINT);
            ::_exit(pid != 0 ? 0 : 1);
        }
        const char* const argv[] = {"sleeper", nullptr};
        int exit_code = 0;
        const auto start = std::chrono::steady_clock::now();
        const WinError code = system_platform().run_child_process(argv, exit_code);
        if (code != kErrorCancelled) return 10u;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return 11u;
        const pid_t pid = wait_for_pid();
        if (pid == 0 || ::kill(pid, 0) == 0) return 12u;  // reaped: gone altogether
        struct sigaction action {};
        if (::sigaction(SIGINT, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return 13u;
        int status = 0;
        ::wait(&status);  // the keyboard
        return 0u;
    });
    EXPECT_TRUE(end.exited) << "signal " << end.status;
    EXPECT_EQ(end.status, 0);
}

// The process that waits is killed alone: its child does not outlive it.
TEST_F(RunScript, TheChildEndsWithTheProcessThatStartedIt) {
    script("sleeper", "#!/bin/sh\necho $$ > '" + pid_file() + "'\nexec /bin/sleep 30\n", kRunnable);
    test::PathScope path(folder.path().string());
    const pid_t waiter = ::fork();
    if (waiter == 0) {
        const char* const argv[] = {"sleeper", nullptr};
        int exit_code = 0;
        (void)system_platform().run_child_process(argv, exit_code);
        ::_exit(0);
    }
    ASSERT_GT(waiter, 0);
    const pid_t grandchild = wait_for_pid();
    ASSERT_NE(grandchild, 0);
    EXPECT_TRUE(alive(grandchild));
    ::kill(waiter, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = !alive(grandchild);
        if (!gone) ::usleep(10'000);
    }
    EXPECT_TRUE(gone);
    if (!gone) ::kill(grandchild, SIGKILL);
}

#endif

}  // namespace
}  // namespace talv
