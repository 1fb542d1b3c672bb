// Win32 backend: the kernel32 calls themselves, in their wide forms: the kit's names are UTF-8,
// which the code page of the *A calls need not be (a name it cannot spell comes out as '?').
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fault_registry.h"
#include "platform.h"
#include "platform_win32_testing.h"
#include "view_fault.h"

namespace talv {

namespace {

Handle to_handle(HANDLE h) { return reinterpret_cast<Handle>(h); }
HANDLE to_native(Handle h) { return reinterpret_cast<HANDLE>(h); }
[[nodiscard]] WinError last_error() { return static_cast<WinError>(::GetLastError()); }

// UTF-8 to what the wide calls take; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(std::max(count, 0)), L'\0');
    if (count > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, converted.data(), count);
    return converted;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int count =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(std::max(count, 0)), '\0');
    if (count > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, converted.data(), count, nullptr,
                              nullptr);
    }
    return converted;
}

// FILE_ATTRIBUTE_READONLY on a file (a folder's means nothing to a write). Asked before the
// calls it refuses, as Wine run by root lets them through where Windows does not.
[[nodiscard]] bool read_only_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
               FILE_ATTRIBUTE_READONLY;
}

// What a name is by its own attributes: any reparse point (a symbolic link, a junction) is a
// link, never followed. A folder's read-only attribute is the user's protection, as a file's.
[[nodiscard]] NameInfo info_of(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {NameKind::Link, false};
    const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {NameKind::Folder, read_only};
    return {NameKind::File, read_only};
}

// Success when the name is a folder itself (not a link to one); info is what it is.
[[nodiscard]] WinError folder_itself(const std::wstring& name, NameInfo& info) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    info = info_of(attributes);
    return info.kind == NameKind::Folder ? kErrorSuccess : kErrorAccessDenied;
}

// Both codes kernel32 has for a name that is taken, as the folder calls give it.
[[nodiscard]] WinError taken_or(WinError code) {
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? kErrorAlreadyExists
                                                                      : code;
}

// The entries FindFirstFileExW gives for the pattern, "." and ".." left out.
[[nodiscard]] WinError find_entries(const std::wstring& pattern,
                                    std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // No entry at all (a volume's root has no "." either).
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? kErrorSuccess : last_error();
    }
    WinError code = kErrorSuccess;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back({utf8(name), info_of(found.dwFileAttributes)});
        }
    } while (::FindNextFileW(search, &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES) code = last_error();
    ::FindClose(search);
    return code;
}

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

// The free bytes of the volume that holds path; GetDiskFreeSpaceExW wants a folder.
[[nodiscard]] WinError free_bytes(const char* path, std::uint64_t& bytes) {
    bytes = 0;
    std::wstring folder = wide(path);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const std::size_t slash = folder.find_last_of(L"\\/");
        folder = slash == std::wstring::npos ? L"." : folder.substr(0, slash + 1);
    }
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return last_error();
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
    HANDLE release() { return std::exchange(m_h, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_h;
};

// The full path of a name, as FileRenameInfo takes it; empty on failure (GetLastError says why).
std::wstring full_wide_path(const char* path) {
    const std::wstring name = wide(path);
    const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return {};
    full.resize(written);
    return full;
}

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
        const std::wstring name = wide(path);
        if (access == Access::ReadWrite && read_only_file(name)) return kErrorAccessDenied;
        // A file written may be a draft a view fault removes: its handle can mark it for
        // deletion (where that right is refused, it opens without it).
        HANDLE h = INVALID_HANDLE_VALUE;
        if (access == Access::ReadWrite) {
            h = ::CreateFileW(name.c_str(), rights | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        const bool can_delete = h != INVALID_HANDLE_VALUE;
        if (!can_delete) {
            h = ::CreateFileW(name.c_str(), rights, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        return keep(path, open_disk_file(h, file), file, can_delete);
    }

    [[nodiscard]] WinError create_file(const char* path, Handle& file) override {
        file = kNoHandle;
        HANDLE h = INVALID_HANDLE_VALUE;
        if (WinError code = create_new(path, h)) return code;
        return keep(path, open_disk_file(h, file), file, true);
    }

    [[nodiscard]] WinError hold_file(const char* path, Handle& file) override {
        file = kNoHandle;
        Handle held = kNoHandle;
        if (WinError code = open_disk_file(::CreateFileW(wide(path).c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
        return keep(path, kErrorSuccess, file, false);
    }

    [[nodiscard]] WinError same_file(const char* path, Handle file, bool& same) override {
        same = false;
        BY_HANDLE_FILE_INFORMATION held;
        if (!::GetFileInformationByHandle(to_native(file), &held)) return last_error();
        const ScopedHandle named(::CreateFileW(
            wide(path).c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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
    [[nodiscard]] WinError copy_to_new_file(Handle from, const char* to, FileRange skipped,
                                            Handle* kept) override {
        std::uint64_t size = 0;
        if (WinError code = get_file_size(from, size)) return code;
        HANDLE h = INVALID_HANDLE_VALUE;
        // A file kept is read back, mapped, and renamed or deleted by its handle.
        const DWORD rights = kept != nullptr ? GENERIC_READ | GENERIC_WRITE | DELETE : GENERIC_WRITE;
        if (WinError code = create_new(to, h, rights)) return code;
        ScopedHandle target(h);
        const WinError code = copy_into(to_native(from), target.get(), size, skipped);
        if (code == kErrorSuccess && kept != nullptr) {
            *kept = to_handle(target.release());
            (void)keep(to, kErrorSuccess, *kept, true);
        }
        return code;
    }

    // Renamed through its handle (FileRenameInfo), which needs no other open of it.
    [[nodiscard]] WinError rename_held(Handle file, const char* to) override {
        const std::wstring full = full_wide_path(to);
        if (full.empty()) return last_error();
        if (read_only_file(full)) return kErrorAccessDenied;
        const std::size_t name_bytes = full.size() * sizeof(wchar_t);
        std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(name_bytes);
        std::memcpy(info->FileName, full.data(), name_bytes);
        if (!::SetFileInformationByHandle(to_native(file), FileRenameInfo, info,
                                          static_cast<DWORD>(buffer.size()))) {
            return last_error();
        }
        m_paths[file] = to;
        return kErrorSuccess;
    }

    // Marked for deletion through its handle, gone once the handle is closed.
    [[nodiscard]] WinError delete_held(Handle file) override {
        FILE_DISPOSITION_INFO info{};
        info.DeleteFile = TRUE;
        const WinError code = ::SetFileInformationByHandle(to_native(file), FileDispositionInfo,
                                                           &info, sizeof info)
                                  ? kErrorSuccess
                                  : last_error();
        const WinError closed = close_handle(file);
        return code != kErrorSuccess ? code : closed;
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

    // DeleteFileW itself refuses a read-only file, after a held one. A link to a folder is
    // removed as such a link is, with RemoveDirectoryW: the link goes, what it leads to stays.
    [[nodiscard]] WinError delete_file(const char* path) override {
        const std::wstring name = wide(path);
        constexpr DWORD kFolderLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kFolderLink) == kFolderLink) {
            return ::RemoveDirectoryW(name.c_str()) ? kErrorSuccess : last_error();
        }
        return ::DeleteFileW(name.c_str()) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError read_only(const char* path, bool& read_only) override {
        read_only = false;
        const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? kErrorSuccess
                       : static_cast<WinError>(error);
        }
        read_only = (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
                    FILE_ATTRIBUTE_READONLY;
        return kErrorSuccess;
    }

    // What MoveFileExW refuses first, a `from` that is missing or held, is asked first, so a
    // read-only `to` comes after it as it does on Windows.
    [[nodiscard]] WinError move_file(const char* from, const char* to) override {
        const std::wstring source = wide(from);
        const std::wstring target = wide(to);
        // Files only: a folder (not a link to one) is refused as the POSIX backend refuses it.
        const DWORD attributes = ::GetFileAttributesW(source.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return kErrorAccessDenied;
        }
        {
            const ScopedHandle probe(::CreateFileW(
                source.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                nullptr));
            if (probe.get() == INVALID_HANDLE_VALUE) return last_error();
        }
        if (read_only_file(target)) return kErrorAccessDenied;
        return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)
                   ? kErrorSuccess
                   : last_error();
    }

    [[nodiscard]] WinError name_info(const char* path, NameInfo& info) override {
        info = {};
        const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? kErrorSuccess
                       : static_cast<WinError>(error);
        }
        info = info_of(attributes);
        return kErrorSuccess;
    }

    [[nodiscard]] WinError create_folder(const char* path) override {
        if (::CreateDirectoryW(wide(path).c_str(), nullptr)) return kErrorSuccess;
        return taken_or(last_error());
    }

    // The read-only attribute is asked first, as Wine run by root would let the removal through.
    [[nodiscard]] WinError remove_folder(const char* path) override {
        const std::wstring name = wide(path);
        NameInfo info;
        if (const WinError code = folder_itself(name, info)) return code;
        if (info.read_only) return kErrorAccessDenied;
        if (::RemoveDirectoryW(name.c_str())) return kErrorSuccess;
        const WinError code = last_error();
        if (code == ERROR_DIR_NOT_EMPTY) return kErrorDirNotEmpty;
        return code == ERROR_DIRECTORY ? kErrorAccessDenied : code;  // no folder any more
    }

    [[nodiscard]] WinError folder_entries(const char* path,
                                          std::vector<FolderEntry>& entries) override {
        entries.clear();
        std::wstring pattern = wide(path);
        NameInfo info;
        if (const WinError code = folder_itself(pattern, info)) return code;
        const bool separated =
            !pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/');
        pattern += separated ? L"*" : L"\\*";
        if (const WinError code = find_entries(pattern, entries)) {
            entries.clear();
            return code;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        return kErrorSuccess;
    }

    // MoveFileExW with no flags: never a copy, never over a name that is there.
    [[nodiscard]] WinError move_folder(const char* from, const char* to) override {
        const std::wstring source = wide(from);
        const std::wstring target = wide(to);
        NameInfo info;
        if (const WinError code = folder_itself(source, info)) return code;
        if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return kErrorAlreadyExists;
        }
        if (::MoveFileExW(source.c_str(), target.c_str(), 0)) return kErrorSuccess;
        return taken_or(last_error());
    }

    [[nodiscard]] WinError get_file_size(Handle file, std::uint64_t& size) override {
        LARGE_INTEGER value;
        if (!::GetFileSizeEx(to_native(file), &value)) return last_error();
        size = static_cast<std::uint64_t>(value.QuadPart);
        return kErrorSuccess;
    }

    [[nodiscard]] WinError file_stamp(Handle file, FileStamp& stamp) override {
        FILE_BASIC_INFO times;
        if (!::GetFileInformationByHandleEx(to_native(file), FileBasicInfo, &times,
                                            sizeof times)) {
            return last_error();
        }
        LARGE_INTEGER size;
        if (!::GetFileSizeEx(to_native(file), &size)) return last_error();
        stamp = {static_cast<std::uint64_t>(size.QuadPart), times.LastWriteTime.QuadPart,
                 times.ChangeTime.QuadPart};
        return kErrorSuccess;
    }

    [[nodiscard]] WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                                          Handle& mapping) override {
        mapping = kNoHandle;
        const DWORD protect = access == Access::Read ? PAGE_READONLY : PAGE_READWRITE;
        HANDLE h = ::CreateFileMappingW(to_native(file), nullptr, protect,
                                        static_cast<DWORD>(max_size >> 32),
                                        static_cast<DWORD>(max_size), nullptr);
        if (h == nullptr) return last_error();
        mapping = to_handle(h);
        const auto it = m_paths.find(file);
        m_paths[mapping] = it != m_paths.end() ? it->second : std::string();
        m_keys[mapping] = key_of(file);
        m_faultSlots[mapping] = fault::note_mapping(mapping, m_keys[mapping]);
        // A read-write view reserves its range through the file; the mapping keeps a handle to
        // it, as the file may be closed first.
        HANDLE duplicate = nullptr;
        if (access == Access::ReadWrite &&
            ::DuplicateHandle(::GetCurrentProcess(), to_native(file), ::GetCurrentProcess(),
                              &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            m_mappingFiles[mapping] = duplicate;
            // With the file's rights: it can mark the file for deletion when the file can.
            const auto slot = m_faultSlots.find(file);
            m_faultSlots[to_handle(duplicate)] = fault::note_file(
                to_handle(duplicate), reinterpret_cast<std::intptr_t>(duplicate),
                m_keys[mapping], slot != m_faultSlots.end() && deletable(file));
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
        // A view the fault handler could not find would end the run unhandled at a fault.
        const int slot = fault::note_view(base, mapped, offset, path.c_str(), key_of(mapping));
        if (slot < 0) {
            ::UnmapViewOfFile(base);
            return kErrorNotEnoughMemory;
        }
        view = static_cast<std::uint8_t*>(base);
        m_views[view] = {mapped, slot};
        return kErrorSuccess;
    }

    [[nodiscard]] WinError flush_view(std::uint8_t* view) override {
        return ::FlushViewOfFile(view, 0) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError unmap_view(std::uint8_t* view) override {
        if (const auto it = m_views.find(view); it != m_views.end()) {
            // A fault's handler took the view to remove its file: the end is near.
            if (!fault::forget_view(it->second.fault_slot)) fault::wait_for_the_end();
        }
        if (!::UnmapViewOfFile(view)) return last_error();
        m_views.erase(view);
        return kErrorSuccess;
    }

    [[nodiscard]] WinError close_handle(Handle handle) override {
        forget_fault_slot(handle);
        if (!::CloseHandle(to_native(handle))) return last_error();
        m_paths.erase(handle);
        m_keys.erase(handle);
        if (const auto it = m_mappingFiles.find(handle); it != m_mappingFiles.end()) {
            forget_fault_slot(to_handle(it->second));
            ::CloseHandle(it->second);
            m_mappingFiles.erase(it);
        }
        return kErrorSuccess;
    }

    [[nodiscard]] bool sole_console_process() override {
        DWORD processes[2];
        return ::GetConsoleProcessList(processes, 2) == 1;
    }

    // CreateProcessW's own search (the program's folder, the system's, the current one, then
    // the PATH, ".exe" added to a name without one), asked of SearchPathW, which searches so.
    [[nodiscard]] WinError program_on_path(const char* name) override {
        if (name == nullptr || *name == '\0') return kErrorFileNotFound;
        std::wstring found(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::SearchPathW(nullptr, wide(name).c_str(), L".exe",
                                               static_cast<DWORD>(found.size()), found.data(),
                                               nullptr);
            if (length == 0) return kErrorFileNotFound;
            if (length < found.size()) {
                found.resize(length);
                break;
            }
            found.resize(length);  // the size it needs, its terminator counted
        }
        const DWORD attributes = ::GetFileAttributesW(found.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return kErrorFileNotFound;
        }
        return kErrorSuccess;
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
            HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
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
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring command = wide(line);  // CreateProcessW may write into it
        // No application name: CreateProcessW then searches the PATH and adds ".exe". Started
        // suspended, so it runs no instruction outside the job.
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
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

private:
    struct ViewEntry {
        std::size_t length;
        int fault_slot;  // in fault_registry.h's table of views, with the path the fault names
    };

    // copy_to_new_file's copy of the source's bytes into the new file.
    [[nodiscard]] static WinError copy_into(HANDLE source, HANDLE target, std::uint64_t size,
                                            FileRange skipped) {
        const KeptPosition position(source);
        const std::uint64_t skip_from = std::min(skipped.offset, size);
        const std::uint64_t skip_to = skip_from + std::min(skipped.length, size - skip_from);
        std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
        if (interrupted()) return kErrorCancelled;  // an empty source too, as the POSIX one
        for (std::uint64_t at = 0; at < size;) {
            if (interrupted()) return kErrorCancelled;
            if (at == skip_from && skip_to > skip_from) {
                at = skip_to;
                if (at == size) return set_end(target, size);
                continue;
            }
            const std::uint64_t stop = at < skip_from ? skip_from : size;
            std::size_t count = 0;
            const auto wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), stop - at));
            if (WinError code = read_native_at(source, at, std::span(buffer).first(wanted), count)) {
                return code;
            }
            if (count == 0) return kErrorHandleEof;  // the source was cut while it was copied
            if (WinError code = write_at(target, at, std::span(buffer).first(count))) return code;
            at += count;
        }
        return kErrorSuccess;
    }

    // What create_file does before CreateFileW: the name is judged by what it leads to (a probe
    // that follows links and asks for DELETE, which a holder that shares no deleting refuses),
    // then the name itself (a link as a link) is removed, unless it is a read-only file, and
    // the file is made with CREATE_NEW, with `rights`.
    [[nodiscard]] static WinError create_new(const char* path, HANDLE& h,
                                             DWORD rights = GENERIC_WRITE) {
        h = INVALID_HANDLE_VALUE;
        const std::wstring name = wide(path);
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            HANDLE probe = ::CreateFileW(name.c_str(), DELETE,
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
            if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
                FILE_ATTRIBUTE_READONLY) {
                return kErrorAccessDenied;
            }
            const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                     ? ::RemoveDirectoryW(name.c_str()) != FALSE  // a folder's link
                                     : ::DeleteFileW(name.c_str()) != FALSE;
            if (!removed && ::GetLastError() != ERROR_FILE_NOT_FOUND) return last_error();
        }
        h = ::CreateFileW(name.c_str(), rights | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return last_error();
        return kErrorSuccess;
    }

    // Keeps the path of a file that was opened, for the words of a failed view, and notes the
    // file where the fault handler finds it (a log it copies its words to, a draft it removes).
    WinError keep(const char* path, WinError code, const Handle& file, bool can_delete) {
        if (code != kErrorSuccess) return code;
        m_paths[file] = path;
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(to_native(file), &info)) {
            m_keys[file] = {info.dwVolumeSerialNumber,
                            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        }
        m_faultSlots[file] = fault::note_file(file, static_cast<std::intptr_t>(file),
                                              m_keys[file], can_delete);
        if (can_delete) m_deletable.push_back(file);
        return code;
    }

    fault::FileKey key_of(Handle handle) const {
        const auto it = m_keys.find(handle);
        return it != m_keys.end() ? it->second : fault::FileKey{};
    }

    bool deletable(Handle file) const {
        return std::find(m_deletable.begin(), m_deletable.end(), file) != m_deletable.end();
    }

    void forget_fault_slot(Handle handle) {
        const auto it = m_faultSlots.find(handle);
        if (it == m_faultSlots.end()) return;
        fault::forget_file(it->second);
        m_faultSlots.erase(it);
        m_deletable.erase(std::remove(m_deletable.begin(), m_deletable.end(), handle),
                          m_deletable.end());
    }

    std::string path_of(Handle handle) const {
        const auto it = m_paths.find(handle);
        return it != m_paths.end() ? it->second : std::string();
    }

    std::map<Handle, std::string> m_paths;  // files and mappings, as they were opened
    std::map<Handle, HANDLE> m_mappingFiles;
    std::map<Handle, fault::FileKey> m_keys;  // files and mappings
    std::map<Handle, int> m_faultSlots;       // files and the mappings' duplicates
    std::vector<Handle> m_deletable;          // opened with the right to be marked for deletion
    std::map<std::uint8_t*, ViewEntry> m_views;
    HANDLE m_job = nullptr;
};

// The handler's own copy of a path's folder, for the free space of its volume.
char g_aFaultFolder[fault::kTextBytes];

// No free byte on the volume of path (a file's), asked without allocating.
bool volume_full(const char* path) {
    std::size_t end = 0;
    for (std::size_t i = 0; path[i] != '\0' && i + 1 < sizeof g_aFaultFolder; ++i) {
        g_aFaultFolder[i] = path[i];
        if (path[i] == '/' || path[i] == '\\') end = i + 1;
    }
    if (end == 0) g_aFaultFolder[end++] = '.';
    g_aFaultFolder[end] = '\0';
    ULARGE_INTEGER available;
    return ::GetDiskFreeSpaceExA(g_aFaultFolder, &available, nullptr, nullptr) &&
           available.QuadPart == 0;
}

[[noreturn]] void end_now(WinError code) {
    // Not ExitProcess: it would run the C library's ends, which take locks a thread waiting
    // here may hold.
    ::TerminateProcess(::GetCurrentProcess(), code);
    fault::wait_for_the_end();
}

// An in-page error (or, under Wine, the access violation it may report for one) inside a view
// of the backend ends the run with words and a code, on whichever thread it comes; anything
// else goes on to the next handler.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if ((record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record.NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto* address = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
    if (fault::claimed()) {
        // A fault in the handler's own work: it cannot be done again.
        if (fault::claimed_here()) end_now(fault::claimed_code());
        // Another thread's: it waits for the end, also in a view the handler unmapped.
        if (record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR || fault::in_view_or_recent(address)) {
            fault::wait_for_the_end();
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    fault::FoundView view;
    if (!fault::find_view(address, view)) return EXCEPTION_CONTINUE_SEARCH;
    WinError code = kErrorIoDevice;
    if (record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR && record.NumberParameters >= 3 &&
        record.ExceptionInformation[2] == kStatusDiskFull) {
        code = kErrorDiskFull;
    } else if (volume_full(view.path.text)) {
        code = kErrorDiskFull;
    }
    if (!fault::claim(code)) fault::wait_for_the_end();  // another thread's fault came first
    say_view_fault(view.path.text, view.offset, code);
    end_now(code);
}

void unmap_for_fault(void* base, std::size_t length) {
    (void)length;
    ::UnmapViewOfFile(base);
}

void close_for_fault(std::intptr_t native) { ::CloseHandle(reinterpret_cast<HANDLE>(native)); }

bool mark_for_deletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != FALSE;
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
        return ::AddVectoredExceptionHandler(1, on_exception) != nullptr;
    }();
    (void)bViewFaultsCaught;
    return backend;
}

std::string current_folder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size) return {};
    folder.resize(length);
    return utf8(folder);
}

std::wstring console_characters(std::string& pending, std::string_view text) {
    std::string bytes = std::move(pending);
    pending.clear();
    bytes.append(text);
    // A sequence cut at the end waits for its rest: its lead byte says how long it is.
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back) {
            pending = bytes.substr(bytes.size() - back);
            bytes.resize(bytes.size() - back);
        }
        break;
    }
    const std::wstring characters = wide(bytes);
    std::wstring lines;  // CR LF, as the C library writes a line end to a console
    lines.reserve(characters.size() + characters.size() / 32);
    for (const wchar_t c : characters) {
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    return lines;
}

bool standard_output_is_console() {
    static const bool bConsole = [] {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        return out != nullptr && out != INVALID_HANDLE_VALUE &&
               ::GetFileType(out) == FILE_TYPE_CHAR && ::GetConsoleMode(out, &mode) != FALSE;
    }();
    return bConsole;
}

// WriteConsoleW takes the characters themselves, so the console's code page does not matter.
WinError write_console(std::string_view text) {
    static std::mutex writing;
    static std::string pending;  // the start of a character cut between two writes
    const std::lock_guard lock(writing);
    if (std::fflush(stdout) != 0) return standard_output_error();
    const std::wstring characters = console_characters(pending, text);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t at = 0; at < characters.size();) {
        DWORD written = 0;
        const auto count =
            static_cast<DWORD>(std::min<std::size_t>(characters.size() - at, 0x4000));
        if (!::WriteConsoleW(out, characters.data() + at, count, &written, nullptr)) {
            return last_error();
        }
        if (written == 0) return kErrorWriteFault;
        at += written;
    }
    return kErrorSuccess;
}

// Large pages need a privilege a translator's account does not hold: no hint to give.
void advise_huge_pages(std::span<std::uint8_t> memory) { (void)memory; }

// Every failure here comes with a Windows code: none is of the errno range.
std::string errno_words(int error) {
    (void)error;
    return {};
}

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

namespace fault {

std::uint64_t current_thread() { return ::GetCurrentThreadId(); }

std::intptr_t standard_output() {
    // The C library's own handle of its standard output (a test's freopen changes it).
    const std::intptr_t crt = _get_osfhandle(1);
    if (crt != -1 && crt != -2) return crt;
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

// Line ends as the C library's text mode writes everything else the programs print: CR LF.
void write_text(std::intptr_t native, const char* text, std::size_t length) {
    const HANDLE h = reinterpret_cast<HANDLE>(native);
    char lines[512];
    while (length > 0) {
        std::size_t used = 0;
        while (length > 0 && used + 2 <= sizeof lines) {
            if (*text == '\n') lines[used++] = '\r';
            lines[used++] = *text++;
            --length;
        }
        for (std::size_t done = 0; done < used;) {
            DWORD count = 0;
            if (!::WriteFile(h, lines + done, static_cast<DWORD>(used - done), &count, nullptr) ||
                count == 0) {
                return;
            }
            done += count;
        }
    }
}

// A file open without sharing (a draft the programs write) cannot go by name: a handle of it
// that holds the right marks it, and it goes as the process ends. A file with a mapping cannot
// be marked (Wine refuses while a mapping handle or a view of it is left), so this file's views
// are unmapped and its mappings closed first, they alone: the one thing the handler releases. A
// thread that reads such a view meanwhile waits for the end; one that unmaps or closes it too.
bool remove_file(const char* path) {
    if (::DeleteFileA(path)) return true;
    const HANDLE probe = ::CreateFileA(path, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(probe, &info) != FALSE;
    ::CloseHandle(probe);
    if (!known) return false;
    const FileKey key{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    const std::intptr_t native = deletable_file(key);
    if (native == -1) return false;
    const HANDLE file = reinterpret_cast<HANDLE>(native);
    if (mark_for_deletion(file)) return true;
    take_views_of(key, unmap_for_fault);
    close_mappings_of(key, close_for_fault);
    return mark_for_deletion(file);
}

void wait_for_the_end() {
    for (;;) ::Sleep(INFINITE);
}

}  // namespace fault

}  // namespace talv
