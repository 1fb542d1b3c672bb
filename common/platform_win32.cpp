// Win32 backend: the kernel32 calls themselves.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform.h"

namespace talv {

namespace {

Handle to_handle(HANDLE h) { return reinterpret_cast<Handle>(h); }
HANDLE to_native(Handle h) { return reinterpret_cast<HANDLE>(h); }
WinError last_error() { return static_cast<WinError>(::GetLastError()); }

constexpr std::size_t kChunk = 0x40000000;  // ReadFile and WriteFile count in a DWORD

// Only disk files are inputs: a pipe, a console or another device is refused with the code a
// folder gets, as the POSIX backend does.
WinError open_disk_file(HANDLE h, Handle& file) {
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
    std::uint32_t allocation_granularity() override {
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        return static_cast<std::uint32_t>(info.dwAllocationGranularity);
    }

    WinError open_file(const char* path, Access access, Handle& file) override {
        file = kNoHandle;
        const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        return open_disk_file(::CreateFileA(path, rights, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr),
                              file);
    }

    WinError create_file(const char* path, Handle& file) override {
        file = kNoHandle;
        return open_disk_file(::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr),
                              file);
    }

    WinError read_file(Handle file, std::span<std::uint8_t> bytes, std::size_t& read) override {
        read = 0;
        DWORD count = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        if (!::ReadFile(to_native(file), bytes.data(), wanted, &count, nullptr)) {
            return last_error();
        }
        read = count;
        return kErrorSuccess;
    }

    WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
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

    WinError delete_file(const char* path) override {
        return ::DeleteFileA(path) ? kErrorSuccess : last_error();
    }

    WinError get_file_size(Handle file, std::uint64_t& size) override {
        LARGE_INTEGER value;
        if (!::GetFileSizeEx(to_native(file), &value)) return last_error();
        size = static_cast<std::uint64_t>(value.QuadPart);
        return kErrorSuccess;
    }

    WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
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

    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
        view = nullptr;
        const DWORD rights = access == Access::Read ? FILE_MAP_READ : FILE_MAP_WRITE;
        void* base = ::MapViewOfFile(to_native(mapping), rights, static_cast<DWORD>(offset >> 32),
                                     static_cast<DWORD>(offset), length);
        if (base == nullptr) return last_error();
        view = static_cast<std::uint8_t*>(base);
        return kErrorSuccess;
    }

    WinError flush_view(std::uint8_t* view) override {
        return ::FlushViewOfFile(view, 0) ? kErrorSuccess : last_error();
    }

    WinError unmap_view(std::uint8_t* view) override {
        return ::UnmapViewOfFile(view) ? kErrorSuccess : last_error();
    }

    WinError close_handle(Handle handle) override {
        return ::CloseHandle(to_native(handle)) ? kErrorSuccess : last_error();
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
