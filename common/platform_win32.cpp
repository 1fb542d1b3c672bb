// Win32 backend: the kernel32 calls themselves.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform.h"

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
        return open_disk_file(::CreateFileA(path, rights, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr),
                              file);
    }

    [[nodiscard]] WinError create_file(const char* path, Handle& file) override {
        file = kNoHandle;
        return open_disk_file(::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr),
                              file);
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
        return kErrorSuccess;
    }

    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override {
        view = nullptr;
        const DWORD rights = access == Access::Read ? FILE_MAP_READ : FILE_MAP_WRITE;
        void* base = ::MapViewOfFile(to_native(mapping), rights, static_cast<DWORD>(offset >> 32),
                                     static_cast<DWORD>(offset), length);
        if (base == nullptr) return last_error();
        view = static_cast<std::uint8_t*>(base);
        return kErrorSuccess;
    }

    [[nodiscard]] WinError flush_view(std::uint8_t* view) override {
        return ::FlushViewOfFile(view, 0) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError unmap_view(std::uint8_t* view) override {
        return ::UnmapViewOfFile(view) ? kErrorSuccess : last_error();
    }

    [[nodiscard]] WinError close_handle(Handle handle) override {
        return ::CloseHandle(to_native(handle)) ? kErrorSuccess : last_error();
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

    [[nodiscard]] WinError run_child_process(const char* const* argv, int& exit_code) override {
        exit_code = -1;
        std::string line;
        for (const char* const* argument = argv; *argument != nullptr; ++argument) {
            if (argument != argv) line += ' ';
            append_quoted(line, *argument);
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // No application name: CreateProcessA then searches the PATH and adds ".exe".
        if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process)) {
            return last_error();
        }
        ::CloseHandle(process.hThread);
        WinError result = kErrorSuccess;
        DWORD code = 0;
        if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(process.hProcess, &code)) {
            result = last_error();
        } else {
            exit_code = static_cast<int>(code);
        }
        ::CloseHandle(process.hProcess);
        return result;
    }
};

}  // namespace

Platform& system_platform() {
    static Win32Platform backend;
    return backend;
}

// Large pages need a privilege a translator's account does not hold: no hint to give.
void advise_huge_pages(std::span<std::uint8_t> memory) { (void)memory; }

// A broken pipe raises no signal here, and handles are not numbered like descriptors.
void prepare_standard_streams() {}

// The C library keeps the code of the Windows call that failed in _doserrno; a descriptor it
// finds closed fails with EBADF and no call (and _doserrno 0).
WinError standard_output_error() {
    if (errno == EBADF) return kErrorInvalidHandle;
    return _doserrno != 0 ? static_cast<WinError>(_doserrno) : kErrorWriteFault;
}

}  // namespace talv
