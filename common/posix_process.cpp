// POSIX backend: child processes, Ctrl-C and the standard streams.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "posix_backend.h"

namespace talv {

namespace {

// Set by the handler and nothing else there: a lock-free atomic is safe in a signal handler.
std::atomic<bool> g_bInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The catchers alive and what the outermost replaced; changed under g_catchersLock.
std::mutex g_catchersLock;
int g_nCatchers = 0;
struct sigaction g_aPreviousActions[2];
bool g_aInstalled[2] = {false, false};
constexpr int aCaughtSignals[2] = {SIGINT, SIGTERM};

void on_interrupt(int) { g_bInterrupted.store(true); }

// The PATH search of execvp, done here so that a program that is not there (kErrorFileNotFound)
// is told from one that is there but cannot start: the first regular file that may be run wins,
// else the first one found (its exec gives the cause).
[[nodiscard]] WinError find_program(const char* name, std::string& found) {
    const std::string program(name);
    if (program.empty()) return kErrorFileNotFound;
    if (program.find('/') != std::string::npos) {
        found = program;
        return kErrorSuccess;
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::string first;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end == start ? "." : folders.substr(start, end - start);
        const std::string candidate = folder + "/" + program;
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                found = candidate;
                return kErrorSuccess;
            }
            if (first.empty()) first = candidate;
        }
        if (end == folders.size()) break;
        start = end + 1;
    }
    if (first.empty()) return kErrorFileNotFound;
    found = first;
    return kErrorSuccess;
}

// Why a program that is there did not start: ENOENT from exec is a missing interpreter.
[[nodiscard]] WinError start_error(int error) {
    if (error == ENOENT || error == ENOEXEC) return kErrorBadExeFormat;
    return posix::code_of(error);
}

// Called with an InterruptCatcher alive: a Ctrl-C from the child's start on is seen, also one
// that ended the child itself (a terminal sends it to the whole process group).
[[nodiscard]] WinError wait_for(pid_t child, int& status, const ChildWait& wait) {
    unsigned waited_ms = 0;
    unsigned next_note = wait.every_seconds;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return interrupted() ? kErrorCancelled : kErrorSuccess;
        if (ended < 0 && errno != EINTR) return posix::code_of(errno);
        if (interrupted()) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return kErrorCancelled;
        }
        // A short nap between looks: a Ctrl-C cuts it, and a child that ends is seen soon.
        const timespec nap{0, 20'000'000};
        ::nanosleep(&nap, nullptr);
        waited_ms += 20;
        if (next_note != 0 && waited_ms >= next_note * 1000u) {
            if (wait.note) wait.note(next_note);
            next_note += wait.every_seconds;
        }
    }
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    const std::lock_guard guard(g_catchersLock);
    if (g_nCatchers++ > 0) return;
    g_bInterrupted.store(false);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write on another thread is not cut by it
    for (int i = 0; i < 2; ++i) {
        g_aInstalled[i] = ::sigaction(aCaughtSignals[i], &action, &g_aPreviousActions[i]) == 0;
    }
}

InterruptCatcher::~InterruptCatcher() {
    const std::lock_guard guard(g_catchersLock);
    if (--g_nCatchers > 0) return;
    for (int i = 0; i < 2; ++i) {
        if (g_aInstalled[i]) ::sigaction(aCaughtSignals[i], &g_aPreviousActions[i], nullptr);
        g_aInstalled[i] = false;
    }
    g_bInterrupted.store(false);
}

bool interrupted() { return g_bInterrupted.load(); }

// A terminal outlives its programs.
bool posix::PosixPlatform::sole_console_process() { return false; }

// fork and exec by hand (posix_spawn cannot set the parent-death signal): a pipe closed by the
// exec brings back the errno of an exec that failed.
WinError posix::PosixPlatform::run_child_process(const char* const* argv, const ChildWait& wait,
                                                 int& exit_code) {
    exit_code = -1;
    std::string program;
    if (WinError code = find_program(argv[0], program)) return code;
    // Caught before the child exists, so a Ctrl-C the moment it starts is not missed (the exec
    // puts the child's own back to the default); one that came before is not started at all.
    const InterruptCatcher interrupt;
    if (interrupted()) return kErrorCancelled;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return posix::code_of(errno);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return posix::code_of(error);
    }
    if (child == 0) {
        ::close(report[0]);
#if defined(__linux__)
        // The child ends with this process, even when only this one is killed; a parent that
        // died before the call is seen by the check after it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
#else
        (void)parent;
#endif
        ::execv(program.c_str(), const_cast<char* const*>(argv));
        const int error = errno;
        while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return start_error(error);
    }
    if (WinError code = wait_for(child, status, wait)) return code;
    if (WIFEXITED(status)) {
        exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exit_code = 128 + WTERMSIG(status);  // as a shell reports it
    }
    return kErrorSuccess;
}

WinError posix::PosixPlatform::program_on_path(const char* name) {
    std::string program;
    return find_program(name, program);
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

unsigned usable_processor_count() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);  // 0 when the machine does not say
}

}  // namespace talv
