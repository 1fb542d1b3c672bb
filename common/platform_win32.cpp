// Win32 backend: the kernel32 calls themselves.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "view_fault.h"

namespace talv {

namespace {

Handle to_handle(HANDLE h) { return reinterpret_cast<Handle>(h); }
HANDLE to_native(Handle h) { return reinterpret_cast<HANDLE>(h); }
[[nodiscard]] WinError last_error() { return static_cast<WinError>(::GetLastError()); }

// One argument as the C runtime's command-line parser reads it back: quoted when it is empty or
// holds a blank or a quote; backslashes doubled only where a quote follows them.
void append_quoted(std::string& line, std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == '\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, '\\');
            break;
        }
        if (argument[i] == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        line += argument[i];
    }
    line += '"';
}

constexpr std::size_t kChunk = 0x40000000;  // ReadFile and WriteFile count in a DWORD

// Only disk files are inputs: a pipe, a console or another device is refused with the code a
// folder gets, as the POSIX backend does.
[[nodiscard]] WinError open_disk_file(HANDLE h, Handle& file) {
    if (h == INVALID_HANDLE_VALUE) return last_error();
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return kErrorAccessDenied;
    }
    file = to_handle(h);
    return kErrorSuccess;
}

// Puts a file's position back where it was when it goes: a read or write at an offset on a
// handle opened without FILE_FLAG_OVERLAPPED still moves it, and its owner may read on.
class KeptPosition {
public:
    explicit KeptPosition(HANDLE h) : m_h(h) {
        m_kept = ::SetFilePointerEx(h, LARGE_INTEGER{}, &m_position, FILE_CURRENT) != FALSE;
    }
    ~KeptPosition() {
        if (m_kept) ::SetFilePointerEx(m_h, m_position, nullptr, FILE_BEGIN);
    }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

private:
    HANDLE m_h;
    LARGE_INTEGER m_position{};
    bool m_kept = false;
};

// Reads at offset whatever the handle's position (a handle opened without FILE_FLAG_OVERLAPPED
// still honours the offset); read is 0 at the end.
[[nodiscard]] WinError read_native_at(HANDLE h, std::uint64_t offset, std::span<std::uint8_t> bytes,
                               std::size_t& read) {
    read = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
    if (!::ReadFile(h, bytes.data(), wanted, &count, &at)) {
        return ::GetLastError() == ERROR_HANDLE_EOF ? kErrorSuccess : last_error();
    }
    read = count;
    return kErrorSuccess;
}

// Gives the file its size; bytes never written up to it read as zeros.
[[nodiscard]] WinError set_end(HANDLE h, std::uint64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
        return last_error();
    }
    return kErrorSuccess;
}

[[nodiscard]] WinError write_at(HANDLE h, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD count = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        if (!::WriteFile(h, bytes.data(), wanted, &count, &at)) return last_error();
        if (count == 0) return kErrorDiskFull;
        bytes = bytes.subspan(count);
        offset += count;
    }
    return kErrorSuccess;
}

// The free bytes of the volume that holds path; GetDiskFreeSpaceExA wants a folder.
[[nodiscard]] WinError free_bytes(const char* path, std::uint64_t& bytes) {
    bytes = 0;
    std::string folder(path);
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const std::size_t slash = folder.find_last_of("\\/");
        folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    }
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return last_error();
    bytes = available.QuadPart;
    return kErrorSuccess;
}

// Gives the range disk blocks now, where the volume may be short of them, so a full disk fails
// here rather than as an in-page error at a store into a view (a file grown by a mapping can be
// sparse, as it is under Wine). Every sector that reads as zeros is written with zeros, which
// leaves every byte as it was; with room enough for the whole range, nothing is written.
[[nodiscard]] WinError reserve(HANDLE h, const std::string& path, std::uint64_t offset,
                               std::uint64_t length) {
    std::uint64_t available = 0;
    if (free_bytes(path.c_str(), available) == kErrorSuccess && available >= length) {
        return kErrorSuccess;
    }
    const KeptPosition position(h);  // the mapping's handle shares the file's position
    constexpr std::size_t kBlock = 0x10000;
    constexpr std::size_t kSector = 512;
    std::vector<std::uint8_t> block(kBlock);
    const std::vector<std::uint8_t> zeros(kBlock);
    const std::uint64_t end = offset + length;
    while (offset < end) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlock - offset % kBlock, end - offset));
        std::size_t got = 0;
        while (got < count) {
            std::size_t part = 0;
            if (WinError code = read_native_at(
                    h, offset + got, std::span(block).subspan(got, count - got), part)) {
                return code;
            }
            if (part == 0) break;
            got += part;
        }
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got),
                  block.begin() + static_cast<std::ptrdiff_t>(count), 0);
        for (std::size_t at = 0; at < count;) {
            const std::size_t next =
                std::min<std::size_t>(count, at + kSector - (offset + at) % kSector);
            const auto first = block.begin() + static_cast<std::ptrdiff_t>(at);
            const auto last = block.begin() + static_cast<std::ptrdiff_t>(next);
            if (std::all_of(first, last, [](std::uint8_t b) { return b == 0; })) {
                if (WinError code =
                        write_at(h, offset + at, std::span(zeros).first(next - at))) {
                    return code;
                }
            }
            at = next;
        }
        offset += count;
    }
    return kErrorSuccess;
}

// Set by the handler and nothing else there (it runs on a thread of its own).
std::atomic<bool> g_bInterrupted{false};

// The catchers alive; changed under g_catchersLock.
std::mutex g_catchersLock;
int g_nCatchers = 0;
bool g_bHandlerInstalled = false;

BOOL WINAPI on_console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_bInterrupted.store(true);
    return TRUE;
}

// Closes a handle on every way out.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h) : m_h(h) {}
    ~ScopedHandle() {
        if (m_h != nullptr && m_h != INVALID_HANDLE_VALUE) ::CloseHandle(m_h);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h;
};

// The last byte a file could have, far past any data: the lock a holder takes there refuses a
// second holder and blocks no read of the data.
constexpr DWORD kHolderLockHigh = 0x40000000;  // offset 2^62

constexpr DWORD kStatusDiskFull = 0xC000007F;

class Win32Platform final : public Platform {
public:
    [[nodiscard]] std::uint32_t allocation_granularity() override {
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        return static_cast<std::uint32_t>(info.dwAllocationGranularity);
    }

    [[nodiscard]] WinError open_file(const char* path, Access access, Handle& file) override {
        file = kNoHandle;
        const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        return keep(path, open_disk_file(::CreateFileA(path, rights, 0, nullptr, OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr),
                                         file),
                    file);
    }

    [[nodiscard]] WinError create_file(const char* path, Handle& file) override {
        file = kNoHandle;
        HANDLE h = INVALID_HANDLE_VALUE;
        if (WinError code = create_new(path, h)) return code;
        return keep(path, open_disk_file(h, file), file);
    }

    [[nodiscard]] WinError hold_file(const char* path, Handle& file) override {
        file = kNoHandle;
        Handle held = kNoHandle;
        if (WinError code = open_disk_file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ,
                                                         nullptr, OPEN_EXISTING,
                                                         FILE_ATTRIBUTE_NORMAL, nullptr),
                                           held)) {
            return code;
        }
        OVERLAPPED at{};
        at.OffsetHigh = kHolderLockHigh;
        if (!::LockFileEx(to_native(held), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                          1, 0, &at)) {
            const WinError code = last_error();
            ::CloseHandle(to_native(held));
            return code == kErrorLockViolation ? kErrorSharingViolation : code;
        }
        file = held;
        m_paths[file] = path;
        return kErrorSuccess;
    }

    [[nodiscard]] WinError same_file(const char* path, Handle file, bool& same) override {
        same = false;
        BY_HANDLE_FILE_INFORMATION held;
        if (!::GetFileInformationByHandle(to_native(file), &held)) return last_error();
        const ScopedHandle named(::CreateFileA(
            path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (named.get() == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? kErrorSuccess
                       : static_cast<WinError>(error);
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(named.get(), &info)) return last_error();
        same = info.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
               info.nFileIndexHigh == held.nFileIndexHigh &&
               info.nFileIndexLow == held.nFileIndexLow;
        return kErrorSuccess;
    }

    // The new file grows with the copy, so one cut short is shorter than its source. A skipped
    // range becomes zeros when the bytes after it are written, or when the size is set last.
    // Ctrl-C is looked for before each buffer.
    using Platform::copy_to_new_file;
    [[nodiscard]] WinError copy_to_new_file(Handle from, const char* to,
                                            FileRange skipped) override {
        std::uint64_t size = 0;
        if (WinError code = get_file_size(from, size)) return code;
        HANDLE h = INVALID_HANDLE_VALUE;
        if (WinError code = create_new(to, h)) return code;
        const ScopedHandle target(h);
        const KeptPosition position(to_native(from));
        const std::uint64_t skip_from = std::min(skipped.offset, size);
        const std::uint64_t skip_to = skip_from + std::min(skipped.length, size - skip_from);
        std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
        if (interrupted()) return kErrorCancelled;  // an empty source too, as the POSIX one
        for (std::uint64_t at = 0; at < size;) {
            if (interrupted()) return kErrorCancelled;
            if (at == skip_from && skip_to > skip_from) {
                at = skip_to;
                if (at == size) return set_end(target.get(), size);
                continue;
            }
            const std::uint64_t stop = at < skip_from ? skip_from : size;
            std::size_t count = 0;
            const auto wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), stop - at));
            if (WinError code = read_native_at(to_native(from), at, std::span(buffer).first(wanted),
                                        count)) {
                return code;
            }
            if (count == 0) return kErrorHandleEof;  // the source was cut while it was copied
            if (WinError code = write_at(target.get(), at, std::span(buffer).first(count))) {
                return code;
            }
            at += count;
        }
        return kErrorSuccess;
    }

    [[nodiscard]] WinError free_space(const char* path, std::uint64_t& bytes) override {
        return free_bytes(path, bytes);
    }

    [[nodiscard]] WinError read_file(Handle file, std::span<std::uint8_t> bytes,
                                     std::size_t& read) override {
        read = 0;
        DWORD count = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        if (!::ReadFile(to_native(file), bytes.data(), wanted, &count, nullptr)) {
            return last_error();
        }
        read = count;
        return kErrorSuccess;
    }

    // An OVERLAPPED offset on a handle opened without FILE_FLAG_OVERLAPPED: each call carries
    // its own offset, so threads may read one handle at once.
    [[nodiscard]] WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                                   std::size_t& read) override {
        return read_native_at(to_native(file), offset, bytes, read);
    }

    [[nodiscard]] WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            DWORD count = 0;
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
            if (!::WriteFile(to_native(file), bytes.data(), wanted, &count, nullptr)) {
                return last_error();
            }
            if (count == 0) return kErrorDiskFull;
            bytes = bytes.subspan(count);
        }
        return kErrorSuccess;
    }

    [[nodiscard]] WinError delete_file(const char* path) override {
        return ::DeleteFileA(path) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError move_file(const char* from, const char* to) override {
        return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError get_file_size(Handle file, std::uint64_t& size) override {
        LARGE_INTEGER value;
        if (!::GetFileSizeEx(to_native(file), &value)) return last_error();
        size = static_cast<std::uint64_t>(value.QuadPart);
        return kErrorSuccess;
    }

    [[nodiscard]] WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                                          Handle& mapping) override {
        mapping = kNoHandle;
        const DWORD protect = access == Access::Read ? PAGE_READONLY : PAGE_READWRITE;
        HANDLE h = ::CreateFileMappingA(to_native(file), nullptr, protect,
                                        static_cast<DWORD>(max_size >> 32),
                                        static_cast<DWORD>(max_size), nullptr);
        if (h == nullptr) return last_error();
        mapping = to_handle(h);
        const auto it = m_paths.find(file);
        m_paths[mapping] = it != m_paths.end() ? it->second : std::string();
        // A read-write view reserves its range through the file; the mapping keeps a handle to
        // it, as the file may be closed first.
        HANDLE duplicate = nullptr;
        if (access == Access::ReadWrite &&
            ::DuplicateHandle(::GetCurrentProcess(), to_native(file), ::GetCurrentProcess(),
                              &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            m_mappingFiles[mapping] = duplicate;
        }
        return kErrorSuccess;
    }

    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override {
        view = nullptr;
        const DWORD rights = access == Access::Read ? FILE_MAP_READ : FILE_MAP_WRITE;
        void* base = ::MapViewOfFile(to_native(mapping), rights, static_cast<DWORD>(offset >> 32),
                                     static_cast<DWORD>(offset), length);
        if (base == nullptr) return last_error();
        MEMORY_BASIC_INFORMATION region{};
        std::size_t mapped = length;
        if (mapped == 0 && ::VirtualQuery(base, &region, sizeof region) != 0) {
            mapped = region.RegionSize;  // the rest of the mapping
        }
        const std::string path = path_of(mapping);
        if (access == Access::ReadWrite) {
            if (const auto it = m_mappingFiles.find(mapping); it != m_mappingFiles.end()) {
                if (WinError code = reserve(it->second, path, offset, mapped)) {
                    ::UnmapViewOfFile(base);
                    return code;
                }
            }
        }
        view = static_cast<std::uint8_t*>(base);
        m_views[view] = {mapped, offset, path};
        return kErrorSuccess;
    }

    [[nodiscard]] WinError flush_view(std::uint8_t* view) override {
        return ::FlushViewOfFile(view, 0) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError unmap_view(std::uint8_t* view) override {
        if (!::UnmapViewOfFile(view)) return last_error();
        m_views.erase(view);
        return kErrorSuccess;
    }

    [[nodiscard]] WinError close_handle(Handle handle) override {
        if (!::CloseHandle(to_native(handle))) return last_error();
        m_paths.erase(handle);
        if (const auto it = m_mappingFiles.find(handle); it != m_mappingFiles.end()) {
            ::CloseHandle(it->second);
            m_mappingFiles.erase(it);
        }
        return kErrorSuccess;
    }

    // CopyFileA opens the destination with no sharing and refuses a copy onto the source.
    [[nodiscard]] WinError copy_file(const char* from, const char* to) override {
        if (!::CopyFileA(from, to, FALSE)) return last_error();
        // It copies the attributes too: a source kept read-only must not make the copy so.
        const DWORD attributes = ::GetFileAttributesA(to);
        if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
            !::SetFileAttributesA(to, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
            return last_error();
        }
        return kErrorSuccess;
    }

    [[nodiscard]] bool sole_console_process() override {
        DWORD processes[2];
        return ::GetConsoleProcessList(processes, 2) == 1;
    }

    using Platform::run_child_process;
    // The child runs in a job that is killed when its last handle closes: when this process
    // ends, however it ends, so does the child.
    [[nodiscard]] WinError run_child_process(const char* const* argv, const ChildWait& wait,
                                             int& exit_code) override {
        exit_code = -1;
        std::string line;
        for (const char* const* argument = argv; *argument != nullptr; ++argument) {
            if (argument != argv) line += ' ';
            append_quoted(line, *argument);
        }
        if (m_job == nullptr) {
            HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
            if (job == nullptr) return last_error();
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                           sizeof limits)) {
                const WinError code = last_error();
                ::CloseHandle(job);
                return code;
            }
            m_job = job;  // held until the process ends
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // No application name: CreateProcessA then searches the PATH and adds ".exe". Started
        // suspended, so it runs no instruction outside the job.
        if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                              nullptr, nullptr, &startup, &process)) {
            return last_error();
        }
        const ScopedHandle thread(process.hThread);
        const ScopedHandle child(process.hProcess);
        if (!::AssignProcessToJobObject(m_job, process.hProcess)) {
            const WinError code = last_error();
            ::TerminateProcess(process.hProcess, 1);
            ::WaitForSingleObject(process.hProcess, INFINITE);
            return code;
        }
        ::ResumeThread(process.hThread);
        // Under a catcher of the caller's a Ctrl-C that came before is seen at the first look.
        const InterruptCatcher interrupt;
        const ULONGLONG start = ::GetTickCount64();
        unsigned next_note = wait.every_seconds;
        for (;;) {
            const DWORD state = ::WaitForSingleObject(process.hProcess, 20);
            // The console sends Ctrl-C to the child too, which may end first of the two.
            if (state == WAIT_OBJECT_0 && !interrupted()) break;
            if (state != WAIT_OBJECT_0 && state != WAIT_TIMEOUT) return last_error();
            if (interrupted()) {
                ::TerminateProcess(process.hProcess, kErrorCancelled);
                ::WaitForSingleObject(process.hProcess, INFINITE);
                return kErrorCancelled;
            }
            if (next_note != 0 && ::GetTickCount64() - start >= next_note * 1000ull) {
                if (wait.note) wait.note(next_note);
                next_note += wait.every_seconds;
            }
        }
        DWORD code = 0;
        if (!::GetExitCodeProcess(process.hProcess, &code)) return last_error();
        exit_code = static_cast<int>(code);
        return kErrorSuccess;
    }

    // For the exception handler: the view that holds address, with its file's path and the
    // offset in the file.
    [[nodiscard]] bool find_view(ULONG_PTR address, std::string& path, std::uint64_t& offset) {
        for (const auto& [base, view] : m_views) {
            const auto start = reinterpret_cast<ULONG_PTR>(base);
            if (address >= start && address < start + view.length) {
                path = view.path;
                offset = view.offset + (address - start);
                return true;
            }
        }
        return false;
    }

    // The way out of a fault leaves nothing held.
    void release_everything() {
        for (const auto& [base, view] : m_views) ::UnmapViewOfFile(base);
        for (const auto& [handle, path] : m_paths) ::CloseHandle(to_native(handle));
        for (const auto& [mapping, file] : m_mappingFiles) ::CloseHandle(file);
        m_views.clear();
        m_paths.clear();
        m_mappingFiles.clear();
    }

private:
    struct ViewEntry {
        std::size_t length;
        std::uint64_t offset;
        std::string path;
    };

    // What create_file does before CreateFileA: the name is judged by what it leads to (a probe
    // that follows links and asks for DELETE, which a holder that shares no deleting refuses),
    // then the name itself is removed (a link as a link) and the file is made with CREATE_NEW.
    [[nodiscard]] static WinError create_new(const char* path, HANDLE& h) {
        h = INVALID_HANDLE_VALUE;
        const DWORD attributes = ::GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            HANDLE probe = ::CreateFileA(path, DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                const DWORD error = ::GetLastError();
                // A link that leads nowhere is removed like any other.
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                    return static_cast<WinError>(error);
                }
            } else {
                BY_HANDLE_FILE_INFORMATION info;
                const bool regular = ::GetFileType(probe) == FILE_TYPE_DISK &&
                                     ::GetFileInformationByHandle(probe, &info) &&
                                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
                ::CloseHandle(probe);
                if (!regular) return kErrorAccessDenied;
            }
            const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                     ? ::RemoveDirectoryA(path) != FALSE  // a folder's link
                                     : ::DeleteFileA(path) != FALSE;
            if (!removed && ::GetLastError() != ERROR_FILE_NOT_FOUND) return last_error();
        }
        h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        if (h == INVALID_HANDLE_VALUE) return last_error();
        return kErrorSuccess;
    }

    // Keeps the path of a file that was opened, for the words of a failed view.
    WinError keep(const char* path, WinError code, const Handle& file) {
        if (code == kErrorSuccess) m_paths[file] = path;
        return code;
    }

    std::string path_of(Handle handle) const {
        const auto it = m_paths.find(handle);
        return it != m_paths.end() ? it->second : std::string();
    }

    std::map<Handle, std::string> m_paths;  // files and mappings, as they were opened
    std::map<Handle, HANDLE> m_mappingFiles;
    std::map<std::uint8_t*, ViewEntry> m_views;
    HANDLE m_job = nullptr;
};

Win32Platform* g_pBackend = nullptr;

// An in-page error (or, under Wine, the access violation it may report for one) inside a view
// of the backend ends the run with words and a code; anything else goes on to the next handler.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if ((record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record.NumberParameters < 2 || g_pBackend == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    std::string path;
    std::uint64_t offset = 0;
    if (!g_pBackend->find_view(record.ExceptionInformation[1], path, offset)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    WinError code = kErrorIoDevice;
    std::uint64_t available = 0;
    if (record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR && record.NumberParameters >= 3 &&
        record.ExceptionInformation[2] == kStatusDiskFull) {
        code = kErrorDiskFull;
    } else if (free_bytes(path.c_str(), available) == kErrorSuccess && available == 0) {
        code = kErrorDiskFull;
    }
    g_pBackend->release_everything();
    say_view_fault(path.c_str(), offset, code);
    ::ExitProcess(code);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    const std::lock_guard guard(g_catchersLock);
    if (g_nCatchers++ > 0) return;
    g_bInterrupted.store(false);
    g_bHandlerInstalled = ::SetConsoleCtrlHandler(on_console_control, TRUE) != FALSE;
}

// The handlers that were there before get Ctrl-C again.
InterruptCatcher::~InterruptCatcher() {
    const std::lock_guard guard(g_catchersLock);
    if (--g_nCatchers > 0) return;
    if (g_bHandlerInstalled) ::SetConsoleCtrlHandler(on_console_control, FALSE);
    g_bHandlerInstalled = false;
    g_bInterrupted.store(false);
}

bool interrupted() { return g_bInterrupted.load(); }

Platform& system_platform() {
    static Win32Platform backend;
    static const bool bViewFaultsCaught = [] {
        g_pBackend = &backend;
        return ::AddVectoredExceptionHandler(1, on_exception) != nullptr;
    }();
    (void)bViewFaultsCaught;
    return backend;
}

// Large pages need a privilege a translator's account does not hold: no hint to give.
void advise_huge_pages(std::span<std::uint8_t> memory) { (void)memory; }

unsigned usable_processor_count() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
        return 1;
    }
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
}

// A broken pipe raises no signal here, and handles are not numbered like descriptors.
void prepare_standard_streams() {}

// The C library keeps the code of the Windows call that failed in _doserrno; a descriptor it
// finds closed fails with EBADF and no call (and _doserrno 0).
WinError standard_output_error() {
    if (errno == EBADF) return kErrorInvalidHandle;
    return _doserrno != 0 ? static_cast<WinError>(_doserrno) : kErrorWriteFault;
}

}  // namespace talv
