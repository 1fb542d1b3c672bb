// POSIX backend: a SIGBUS at an address inside one of the backend's views (a hole the disk
// cannot fill, a sector it cannot read) ends the process with words and a code, as the Win32
// backend does for an in-page error, on whichever thread it comes. The first such fault claims
// the end; a SIGBUS on another thread meanwhile, or a SIGSEGV in a view, waits for it; a second
// fault on the claiming thread ends the process at once. Any other SIGBUS or SIGSEGV goes to the
// handler that was there before (or the default one).
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/statfs.h>
#else
#include <sys/statvfs.h>
#endif

#include <cerrno>
#include <cstdint>

#include "fault_registry.h"
#include "posix_backend.h"
#include "view_fault.h"

namespace talv {

namespace fault {

std::uint64_t current_thread() {
#if defined(__linux__)
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
#else
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(::pthread_self()));
#endif
}

std::intptr_t standard_output() { return STDOUT_FILENO; }

void write_text(std::intptr_t native, const char* text, std::size_t length) {
    const int fd = static_cast<int>(native);
    while (length > 0) {
        const ssize_t done = ::write(fd, text, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        text += done;
        length -= static_cast<std::size_t>(done);
    }
}

// A file still open or mapped goes by name at once: its blocks are freed when the last view
// and descriptor go, at the process's end.
bool remove_file(const char* path) { return ::unlink(path) == 0; }

void wait_for_the_end() {
    for (;;) ::pause();
}

}  // namespace fault

namespace posix {

namespace {

struct sigaction g_previousBusAction {};
struct sigaction g_previousSegvAction {};

// A full disk when the volume has no block left for this process; anything else is the
// device's failure. statfs, unlike statvfs, makes the one system call.
WinError fault_code(const char* path) {
#if defined(__linux__)
    struct statfs info {};
    if (::statfs(path, &info) == 0 && info.f_bavail == 0) return kErrorDiskFull;
#else
    struct statvfs info {};
    if (::statvfs(path, &info) == 0 && info.f_bavail == 0) return kErrorDiskFull;
#endif
    return kErrorIoDevice;
}

void pass_on(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous =
        signal == SIGBUS ? g_previousBusAction : g_previousSegvAction;
    ::sigaction(signal, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    // A fault that was sent rather than met is not met again on return.
    if (info->si_code <= 0) ::raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context) {
    if (fault::claimed()) {
        // A fault in the handler's own work: it cannot be done again.
        if (fault::claimed_here()) ::_exit(static_cast<int>(fault::claimed_code()));
        if (signal == SIGBUS || fault::in_view_or_recent(info->si_addr)) {
            fault::wait_for_the_end();
        }
        pass_on(signal, info, context);
        return;
    }
    fault::FoundView view;
    // The fault is the program's own store or load in a view of the backend.
    if (signal == SIGBUS && info->si_code > 0 && fault::find_view(info->si_addr, view)) {
        const WinError code = fault_code(view.path.text);
        if (!fault::claim(code)) fault::wait_for_the_end();  // another thread's fault came first
        say_view_fault(view.path.text, view.offset, code);
        ::_exit(static_cast<int>(code));
    }
    pass_on(signal, info, context);
}

}  // namespace

void catch_view_faults() {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    // SA_NODEFER: a fault inside the handler comes back to it (which ends the process with the
    // code) instead of killing the process as a blocked SIGBUS would.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(SIGBUS, &action, &g_previousBusAction);
    (void)::sigaction(SIGSEGV, &action, &g_previousSegvAction);
}

}  // namespace posix

}  // namespace talv
