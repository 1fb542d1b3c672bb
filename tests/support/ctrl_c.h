// Ctrl-C sent to this very process, as a user at its console would send it: SIGINT (or another
// signal) on POSIX, a console control event on Windows.
#pragma once

#include <chrono>
#include <thread>

#include "common/platform.h"

#if defined(_WIN32)
#if !defined(WIN32_LEAN_AND_MEAN)
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace talv::test {

#if defined(_WIN32)
inline constexpr int kCtrlC = CTRL_C_EVENT;
inline constexpr int kCtrlBreak = CTRL_BREAK_EVENT;
#else
inline constexpr int kCtrlC = SIGINT;
inline constexpr int kCtrlBreak = SIGTERM;  // the other one a catcher takes
#endif

// Sends it, and waits up to 5 s for interrupted() to say so (a console's event comes on a thread
// of its own). False when it cannot be sent: on Windows the event reaches every process on the
// console, so it is sent only by a test alone there; and under Wine, whose test runs have no
// console, GenerateConsoleCtrlEvent fails.
[[nodiscard]] inline bool send_ctrl_c(int which = kCtrlC) {
#if defined(_WIN32)
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) != 1) return false;
    if (!::GenerateConsoleCtrlEvent(static_cast<DWORD>(which), 0)) return false;
#else
    if (::kill(::getpid(), which) != 0) return false;
#endif
    for (int i = 0; i < 500 && !interrupted(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The reason a test skips when send_ctrl_c cannot send.
inline constexpr char kNoCtrlC[] =
    "no Ctrl-C can be sent here (Windows: no console of its own, as under Wine or a test runner)";

}  // namespace talv::test
