// A piece of a test run in a child process (POSIX): for limits the test runner itself must not
// live under (a file size limit, an alarm) and for ends that may be signals.
#pragma once

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace talv::test {

struct ChildExit {
    bool exited;  // false: ended by a signal
    int status;   // exit status or signal number
};

// Runs body in a forked child and waits for it; the child exits with the low 8 bits of what body
// returns. A file_size_limit other than 0 is the child's RLIMIT_FSIZE, set before body runs.
template <typename Body>
ChildExit in_child(Body body, std::uint64_t file_size_limit = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (file_size_limit != 0) {
            const rlimit limit{file_size_limit, file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(static_cast<int>(body()) & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return {false, -1};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WTERMSIG(status)};
}

}  // namespace talv::test
#endif
