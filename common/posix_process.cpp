// POSIX backend: child processes and the standard streams.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "posix_backend.h"

extern char** environ;

namespace talv {

// A terminal outlives its programs.
bool posix::PosixPlatform::sole_console_process() { return false; }

WinError posix::PosixPlatform::run_child_process(const char* const* argv, int& exit_code) {
    exit_code = -1;
    pid_t child = 0;
    // posix_spawnp reports a program it cannot find or start as its result, not as a child
    // that exits with 127.
    const int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr,
                                     const_cast<char* const*>(argv), environ);
    if (error != 0) return posix::code_of(error);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return posix::code_of(errno);
    }
    if (WIFEXITED(status)) {
        exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exit_code = 128 + WTERMSIG(status);  // as a shell reports it
    }
    return kErrorSuccess;
}

void prepare_standard_streams() {
    ::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself; read-only, so writes to it still fail (EBADF).
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
}

WinError standard_output_error() { return errno != 0 ? posix::code_of(errno) : kErrorWriteFault; }

}  // namespace talv
