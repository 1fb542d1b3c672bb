// POSIX backend: a SIGBUS at an address inside one of the backend's views (a hole the disk
// cannot fill, a sector it cannot read) ends the process with words and a Windows code, as
// the Win32 backend does for an in-page error. Any other SIGBUS goes to the handler that was
// there before (or the default one).
#include <signal.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "posix_backend.h"
#include "view_fault.h"

namespace talv::posix {

namespace {

PosixPlatform* g_pBackend = nullptr;
struct sigaction g_previousBusAction {};

// A full disk when the volume has no block left for this process; anything else is the
// device's failure.
WinError fault_code(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) == 0 && info.f_bavail == 0) return kErrorDiskFull;
    return kErrorIoDevice;
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
    std::string path;
    std::uint64_t offset = 0;
    // The fault is the program's own store or load, so the backend's tables are as the
    // program left them.
    if (info->si_code > 0 && g_pBackend != nullptr &&
        g_pBackend->find_view(info->si_addr, path, offset)) {
        const WinError code = fault_code(path);
        g_pBackend->release_everything();
        say_view_fault(path.c_str(), offset, code);
        ::_exit(static_cast<int>(code));
    }
    ::sigaction(SIGBUS, &g_previousBusAction, nullptr);
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        if (g_previousBusAction.sa_sigaction != nullptr) {
            g_previousBusAction.sa_sigaction(signal, info, context);
            return;
        }
    }
    // A fault that was sent rather than met is not met again on return.
    if (info->si_code <= 0) ::raise(signal);
}

}  // namespace

void catch_view_faults(PosixPlatform& backend) {
    g_pBackend = &backend;
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(SIGBUS, &action, &g_previousBusAction);
}

bool PosixPlatform::find_view(const void* address, std::string& path,
                              std::uint64_t& offset) const {
    const auto* byte = static_cast<const std::uint8_t*>(address);
    for (const auto& [base, view] : m_views) {
        if (byte >= base && byte < base + view.length) {
            path = view.path;
            offset = view.offset + static_cast<std::uint64_t>(byte - base);
            return true;
        }
    }
    return false;
}

void PosixPlatform::release_everything() {
    // Reads on other threads that come after find no file (one under way ends on its own).
    const std::unique_lock changing(m_filesLock);
    for (const auto& [base, view] : m_views) {
        ::munmap(base, view.length);
        if (view.fd >= 0) ::close(view.fd);
    }
    for (const auto& [handle, file] : m_files) ::close(file.fd);
    for (const auto& [handle, mapping] : m_mappings) ::close(mapping.fd);
    m_views.clear();
    m_files.clear();
    m_mappings.clear();
}

}  // namespace talv::posix
