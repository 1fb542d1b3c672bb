// Ctrl-C under an InterruptCatcher: the process goes on and interrupted() tells; catchers nest
// and the outermost puts back what was there; a read the signal lands in goes on; a copy into a
// new file stops at it. Where no Ctrl-C can be sent (Windows without a console of its own, as
// under Wine), the cases that need one skip and say why.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "tests/support/ctrl_c.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;

struct CtrlCKind {
    const char* name;
    int which;
};

// clang-format off
const CtrlCKind aCtrlCKinds[] = {
    {"CtrlC",     test::kCtrlC},      // SIGINT, CTRL_C_EVENT
    {"CtrlBreak", test::kCtrlBreak},  // SIGTERM, CTRL_BREAK_EVENT
};
// clang-format on

class CtrlCUnderACatcher : public ::testing::TestWithParam<CtrlCKind> {};

TEST_P(CtrlCUnderACatcher, OnlySetsTheFlagUntilTheCatcherGoes) {
    EXPECT_FALSE(interrupted());
    {
        const InterruptCatcher catcher;
        EXPECT_FALSE(interrupted());
        if (!test::send_ctrl_c(GetParam().which)) GTEST_SKIP() << test::kNoCtrlC;
        // Still here: the default action would have ended the test.
        EXPECT_TRUE(interrupted());
        EXPECT_TRUE(interrupted()) << "it stays set";
    }
    EXPECT_FALSE(interrupted());
    const InterruptCatcher next;
    EXPECT_FALSE(interrupted()) << "a new outermost catcher starts clear";
}

INSTANTIATE_TEST_SUITE_P(Kinds, CtrlCUnderACatcher, ::testing::ValuesIn(aCtrlCKinds),
                         [](const ::testing::TestParamInfo<CtrlCKind>& param) {
                             return std::string(param.param.name);
                         });

// A copy into a new file stops at Ctrl-C and leaves a file shorter than its source; once the
// catcher has gone the same copy is whole.
TEST(CopyToNewFile, StopsAtCtrlCShortOfItsSource) {
    test::TempDir folder;
    const std::string source = (folder.path() / "source.bin").string();
    const std::string target = (folder.path() / "target.bin").string();
    const std::vector<std::uint8_t> bytes = test::random_bytes(0x300000, 7);  // 3 MB, all data
    test::write_file(source, bytes);
    Platform& os = system_platform();
    Handle held = kNoHandle;
    ASSERT_EQ(os.hold_file(source.c_str(), held), kErrorSuccess);
    {
        const InterruptCatcher catcher;
        if (!test::send_ctrl_c()) {
            EXPECT_EQ(os.close_handle(held), kErrorSuccess);
            GTEST_SKIP() << test::kNoCtrlC;
        }
        EXPECT_EQ(os.copy_to_new_file(held, target.c_str()), kErrorCancelled);
        ASSERT_TRUE(fs::exists(target));
        EXPECT_LT(fs::file_size(target), bytes.size());
    }
    EXPECT_EQ(os.copy_to_new_file(held, target.c_str()), kErrorSuccess);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    EXPECT_EQ(test::read_file(target), bytes);
}

#if !defined(_WIN32)

std::atomic<int> g_nTestHandlerCalls{0};
void count_signal(int) { g_nTestHandlerCalls.fetch_add(1); }

// An inner catcher's end changes nothing; the outermost's puts back the handler that was there
// before it, which then gets Ctrl-C again.
TEST(InterruptCatcherPosix, CatchersNestAndTheOutermostPutsBackTheHandlerBefore) {
    struct sigaction mine {}, before {};
    mine.sa_handler = count_signal;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &mine, &before), 0);
    g_nTestHandlerCalls = 0;
    {
        const InterruptCatcher outer;
        {
            const InterruptCatcher inner;
            EXPECT_FALSE(interrupted());
        }
        ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
        EXPECT_TRUE(interrupted());
        EXPECT_EQ(g_nTestHandlerCalls.load(), 0);
    }
    EXPECT_FALSE(interrupted());
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &count_signal);
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    EXPECT_EQ(g_nTestHandlerCalls.load(), 1);
    EXPECT_FALSE(interrupted());
    ASSERT_EQ(::sigaction(SIGINT, &before, nullptr), 0);
}

// The state letter of a thread of this process, from /proc ('S': asleep in a call).
char thread_state(long thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '?';
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// A signal that lands in a read on another thread (standard output to a pipe, say) does not cut
// it: the read goes on and gets its byte.
TEST(InterruptCatcherPosix, ACallTheSignalLandsInGoesOn) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const InterruptCatcher catcher;
    std::atomic<long> reader_id{0};
    ssize_t got = -2;
    int error = 0;
    std::thread reader([&] {
        reader_id = static_cast<long>(::syscall(SYS_gettid));
        char byte = 0;
        got = ::read(ends[0], &byte, 1);
        error = got < 0 ? errno : 0;
    });
    bool asleep = false;
    for (int i = 0; i < 500 && !asleep; ++i) {
        asleep = reader_id != 0 && thread_state(reader_id) == 'S';
        if (!asleep) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(asleep) << "the reader never waited in its read";
    ASSERT_EQ(::pthread_kill(reader.native_handle(), SIGINT), 0);
    for (int i = 0; i < 500 && !interrupted(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(interrupted());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    reader.join();
    EXPECT_EQ(got, 1) << "errno " << error;
    ::close(ends[0]);
    ::close(ends[1]);
}

#endif

}  // namespace
}  // namespace talv
