// POSIX backend: the handle table with share mode 0, and the files, mappings and views it
// hands out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include "fault_registry.h"
#include "posix_backend.h"

namespace talv {

namespace posix {

namespace {

constexpr std::size_t kBitsPerWord = 64;

fault::FileKey fault_key(const FileId& id) {
    return {static_cast<std::uint64_t>(id.device), static_cast<std::uint64_t>(id.inode)};
}

// The unit of the zero bits: a view's pages, asked for once (a query runs per compared page).
std::size_t view_page_size() {
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
    }();
    return page;
}

// The pages of a view of `length` bytes at `offset` of fd that lie wholly in a hole of the
// file (SEEK_HOLE counts unwritten space with nothing cached as one), as bits; null when
// there is none or the system cannot tell. The file's position, which its handles share, is
// put back.
std::unique_ptr<std::atomic<std::uint64_t>[]> find_zero_pages(int fd, std::uint64_t offset,
                                                              std::size_t length,
                                                              std::size_t page) {
    std::unique_ptr<std::atomic<std::uint64_t>[]> bits;
#if defined(SEEK_HOLE) && defined(SEEK_DATA)
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return bits;
    const std::uint64_t end = offset + length;
    const std::size_t pages = (length + page - 1) / page;
    for (std::uint64_t at = offset; at < end;) {
        const off_t hole = ::lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
        if (hole < 0 || static_cast<std::uint64_t>(hole) >= end) break;
        off_t data = ::lseek(fd, hole, SEEK_DATA);
        if (data < 0 && errno != ENXIO) break;  // ENXIO: the hole runs to the file's end
        const std::uint64_t stop =
            data < 0 ? end : std::min<std::uint64_t>(static_cast<std::uint64_t>(data), end);
        // Pages wholly inside; the view's last page counts by the bytes it views.
        const std::size_t first = (static_cast<std::uint64_t>(hole) - offset + page - 1) / page;
        const std::size_t last = stop == end ? pages : (stop - offset) / page;
        if (first < last && !bits) {
            bits.reset(new (std::nothrow) std::atomic<std::uint64_t>[(pages + kBitsPerWord - 1) /
                                                                     kBitsPerWord]());
            if (!bits) break;
        }
        for (std::size_t p = first; p < last; ++p) {
            bits[p / kBitsPerWord].fetch_or(std::uint64_t{1} << (p % kBitsPerWord),
                                            std::memory_order_relaxed);
        }
        at = stop;
    }
    (void)::lseek(fd, position, SEEK_SET);
#else
    (void)fd;
    (void)offset;
    (void)length;
    (void)page;
#endif
    return bits;
}

}  // namespace

std::uint32_t PosixPlatform::allocation_granularity() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::uint32_t>(page) : 4096u;
}

WinError PosixPlatform::open_file(const char* path, Access access, Handle& file) {
    file = kNoHandle;
    const int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = -1;
    if (WinError code = open_regular(path, flags, fd)) return code;
    struct stat info;
    if (::fstat(fd, &info) != 0) return close_with(fd, code_of(errno));
    // Root's open(2) writes anything; Windows opens no read-only file for writing.
    if (access == Access::ReadWrite && read_only_mode(info.st_mode)) {
        return close_with(fd, kErrorAccessDenied);
    }
    FileId id{};
    if (WinError code = take_ownership(fd, id)) return close_with(fd, code);
    file = next_handle();
    const int slot = fault::note_file(file, fd, fault_key(id), false);
    const std::unique_lock changing(m_filesLock);
    m_files[file] = {fd, access, id, true, path, slot};
    return kErrorSuccess;
}

// Like CreateFileA with CREATE_NEW after the name is cleared: nothing is written through a name
// that was there.
WinError PosixPlatform::create_file(const char* path, Handle& file) {
    file = kNoHandle;
    int fd = -1;
    if (WinError code = create_new(path, fd)) return code;
    struct stat info;
    if (::fstat(fd, &info) != 0) return close_with(fd, code_of(errno));
    file = next_handle();
    const FileId id{info.st_dev, info.st_ino};
    const int slot = fault::note_file(file, fd, fault_key(id), false);
    const std::unique_lock changing(m_filesLock);
    m_files[file] = {fd, Access::ReadWrite, id, false, path, slot};
    return kErrorSuccess;
}

WinError PosixPlatform::create_new(const char* path, int& fd, int access) const {
    fd = -1;
    // What the name leads to decides; only then is the name itself (a link as a link) removed,
    // unless it is a read-only file, which the user keeps.
    struct stat info;
    if (::stat(path, &info) == 0) {
        if (!S_ISREG(info.st_mode)) return kErrorNotRegularFile;
        if (is_held({info.st_dev, info.st_ino}) || locked_elsewhere(path)) {
            return kErrorSharingViolation;
        }
    }
    if (is_read_only(path, false)) return kErrorAccessDenied;
    if (::unlink(path) != 0 && errno != ENOENT) return open_error(path, errno);
    fd = ::open(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? kErrorFileExists : open_error(path, errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return close_with(fd, errno == EWOULDBLOCK ? kErrorSharingViolation : code_of(errno));
    }
    return kErrorSuccess;
}

// The share-mode lock refuses a second holder in another process; within this one, open_file's
// check of the held files does.
WinError PosixPlatform::hold_file(const char* path, Handle& file) {
    return open_file(path, Access::Read, file);
}

WinError PosixPlatform::same_file(const char* path, Handle file, bool& same) {
    same = false;
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    struct stat info;
    if (::stat(path, &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kErrorSuccess : open_error(path, errno);
    }
    same = it->second.id == FileId{info.st_dev, info.st_ino};
    return kErrorSuccess;
}

// One read of up to bytes.size() bytes, at the file's position or at offset.
WinError PosixPlatform::read_some(Handle file, std::optional<std::uint64_t> offset,
                                  std::span<std::uint8_t> bytes, std::size_t& read) {
    read = 0;
    int fd = -1;
    {
        // Reads of other threads look the table up while this one may change it; the lock is
        // held for the lookup alone, so they never keep an open or a close waiting long.
        const std::shared_lock reading(m_filesLock);
        const auto it = m_files.find(file);
        if (it == m_files.end()) return kErrorInvalidHandle;
        if (!it->second.readable) return kErrorAccessDenied;
        fd = it->second.fd;
    }
    for (;;) {
        const ssize_t count =
            offset ? ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(*offset))
                   : ::read(fd, bytes.data(), bytes.size());
        if (count >= 0) {
            read = static_cast<std::size_t>(count);
            return kErrorSuccess;
        }
        if (errno != EINTR) return code_of(errno);
    }
}

WinError PosixPlatform::read_file(Handle file, std::span<std::uint8_t> bytes,
                                  std::size_t& read) {
    return read_some(file, std::nullopt, bytes, read);
}

WinError PosixPlatform::read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                                std::size_t& read) {
    return read_some(file, offset, bytes, read);
}

WinError PosixPlatform::write_file(Handle file, std::span<const std::uint8_t> bytes) {
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    if (it->second.access != Access::ReadWrite) return kErrorAccessDenied;
    // Only a view over holes of this file needs to know where the bytes go.
    const FileId& id = it->second.id;
    const auto over_holes = [&](const auto& view) {
        return view.second.zero_pages && view.second.id == id;
    };
    if (std::any_of(m_views.begin(), m_views.end(), over_holes)) {
        if (const off_t position = ::lseek(it->second.fd, 0, SEEK_CUR); position >= 0) {
            forget_zeros(id, static_cast<std::uint64_t>(position), bytes.size());
        }
    }
    return write_all(it->second.fd, bytes, -1);
}

// DeleteFileW refuses a file that is open without sharing, by any of its hard links, and then a
// read-only one; a symbolic link is removed itself, whatever it points to.
WinError PosixPlatform::delete_file(const char* path) {
    if (held_anywhere(path)) return kErrorSharingViolation;
    if (is_read_only(path, false)) return kErrorAccessDenied;
    if (::unlink(path) != 0) return open_error(path, errno);
    return kErrorSuccess;
}

WinError PosixPlatform::read_only(const char* path, bool& read_only) {
    read_only = false;
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kErrorSuccess : open_error(path, errno);
    }
    read_only = read_only_mode(info.st_mode);
    return kErrorSuccess;
}

// A held or read-only file there is not replaced (access denied); a folder there makes rename
// fail by itself (EISDIR, ENOTEMPTY: access denied).
WinError PosixPlatform::replace_refused(const char* to) const {
    return held_anywhere(to) || is_read_only(to, false) ? kErrorAccessDenied : kErrorSuccess;
}

// MoveFileExW refuses to move a file that is open without sharing (a sharing violation) and to
// replace one or a read-only file (access denied).
WinError PosixPlatform::move_file(const char* from, const char* to) {
    struct stat source;
    if (::lstat(from, &source) == 0 && S_ISDIR(source.st_mode)) return kErrorAccessDenied;
    if (held_anywhere(from)) return kErrorSharingViolation;
    if (WinError code = replace_refused(to)) return code;
    if (::rename(from, to) == 0) return kErrorSuccess;
    const int error = errno;
    struct stat info;
    // ENOENT with `from` there: the folder of `to` is missing.
    if (error == ENOENT && ::lstat(from, &info) == 0) return kErrorPathNotFound;
    return open_error(from, error);
}

Handle PosixPlatform::keep_new(int fd, const char* path) {
    struct stat info {};
    (void)::fstat(fd, &info);  // a descriptor just made: fstat cannot fail on it
    const Handle file = next_handle();
    const FileId id{info.st_dev, info.st_ino};
    const int slot = fault::note_file(file, fd, fault_key(id), false);
    const std::unique_lock changing(m_filesLock);
    m_files[file] = {fd, Access::ReadWrite, id, true, path, slot};
    return file;
}

bool PosixPlatform::still_named(const FileEntry& file) {
    struct stat info;
    return ::lstat(file.path.c_str(), &info) == 0 && FileId{info.st_dev, info.st_ino} == file.id;
}

// As MoveFileExA would for a file held with no sharing that may be renamed by its holder
// (SetFileInformationByHandle with FileRenameInfo, as the Win32 backend does).
WinError PosixPlatform::rename_held(Handle file, const char* to) {
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    if (!still_named(it->second)) return kErrorFileNotFound;
    if (WinError code = replace_refused(to)) return code;
    if (::rename(it->second.path.c_str(), to) != 0) return open_error(to, errno);
    const std::unique_lock changing(m_filesLock);
    it->second.path = to;
    return kErrorSuccess;
}

WinError PosixPlatform::delete_held(Handle file) {
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    WinError code = kErrorFileNotFound;
    if (still_named(it->second)) {
        code = ::unlink(it->second.path.c_str()) == 0 ? kErrorSuccess
                                                       : open_error(it->second.path.c_str(), errno);
    }
    const WinError closed = close_handle(file);
    return code != kErrorSuccess ? code : closed;
}

WinError PosixPlatform::get_file_size(Handle file, std::uint64_t& size) {
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    struct stat info;
    if (::fstat(it->second.fd, &info) != 0) return code_of(errno);
    size = static_cast<std::uint64_t>(info.st_size);
    return kErrorSuccess;
}

WinError PosixPlatform::file_stamp(Handle file, FileStamp& stamp) {
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    struct stat info;
    if (::fstat(it->second.fd, &info) != 0) return code_of(errno);
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    stamp = {static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
             nanoseconds(info.st_ctim)};
    return kErrorSuccess;
}

WinError PosixPlatform::create_mapping(Handle file, Access access, std::uint64_t max_size,
                                       Handle& mapping) {
    mapping = kNoHandle;
    const auto it = m_files.find(file);
    if (it == m_files.end()) return kErrorInvalidHandle;
    if (!it->second.readable) return kErrorAccessDenied;  // a mapping reads its file too
    if (access == Access::ReadWrite && it->second.access != Access::ReadWrite) {
        return kErrorAccessDenied;
    }
    std::uint64_t size = 0;
    if (WinError code = get_file_size(file, size)) return code;
    if (max_size == 0) {
        if (size == 0) return kErrorFileInvalid;  // an empty file cannot be mapped whole
    } else if (max_size > size) {
        if (access != Access::ReadWrite) return kErrorNotEnoughMemory;
        // Allocate the new bytes now, so a full disk fails here, not as a fault later; a
        // failure leaves the file its old size, as CreateFileMappingA does.
        WinError code = allocate(it->second.fd, size, max_size - size);
        if (code == kErrorSuccess &&
            ::ftruncate(it->second.fd, static_cast<off_t>(max_size)) != 0) {
            code = code_of(errno);
        }
        if (code != kErrorSuccess) {
            // Best effort: the disk's code is the one to report either way.
            const bool restored = ::ftruncate(it->second.fd, static_cast<off_t>(size)) == 0;
            (void)restored;
            return code;
        }
        size = max_size;
    } else {
        size = max_size;  // a smaller mapping leaves the file as it is
    }
    const int fd = ::fcntl(it->second.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return code_of(errno);
    mapping = next_handle();
    m_mappings[mapping] = {fd, access, size, it->second.id, it->second.path};
    return kErrorSuccess;
}

// The checks come in MapViewOfFile's order: alignment, access, start, end.
WinError PosixPlatform::map_view(Handle mapping, Access access, std::uint64_t offset,
                                 std::size_t length, std::uint8_t*& view) {
    view = nullptr;
    const auto it = m_mappings.find(mapping);
    if (it == m_mappings.end()) return kErrorInvalidHandle;
    const MappingEntry& entry = it->second;
    if (offset % allocation_granularity() != 0) return kErrorMappedAlignment;
    if (access == Access::ReadWrite && entry.access != Access::ReadWrite) {
        return kErrorAccessDenied;
    }
    if (offset >= entry.size) return kErrorInvalidParameter;
    if (length == 0) length = static_cast<std::size_t>(entry.size - offset);
    if (length > entry.size - offset) return kErrorAccessDenied;
    std::unique_ptr<std::atomic<std::uint64_t>[]> zero_pages;
    if (access == Access::ReadWrite) {
        // Noted before the holes are filled, which may make them data to SEEK_HOLE.
        zero_pages = find_zero_pages(entry.fd, offset, length, view_page_size());
        // Fill holes of a sparse file before writing through the view: a full disk then fails
        // here instead of killing the process at the first store.
        if (WinError code = allocate(entry.fd, offset, length)) return code;
    }
    const int protection = access == Access::Read ? PROT_READ : PROT_READ | PROT_WRITE;
    void* base =
        ::mmap(nullptr, length, protection, MAP_SHARED, entry.fd, static_cast<off_t>(offset));
    if (base == MAP_FAILED) return code_of(errno);
    // A view the fault handler could not find would end the run with a signal at a fault.
    const int slot =
        fault::note_view(base, length, offset, entry.path.c_str(), fault_key(entry.id));
    if (slot < 0) {
        ::munmap(base, length);
        return kErrorNotEnoughMemory;
    }
    view = static_cast<std::uint8_t*>(base);
    // The view may outlive its mapping handle, as on Windows, so it keeps a file of its own to
    // write through; without one, store_to_view stores into the pages.
    const int write_fd =
        access == Access::ReadWrite ? ::fcntl(entry.fd, F_DUPFD_CLOEXEC, 0) : -1;
    m_views[view] = {length, offset, slot, write_fd, entry.id, std::move(zero_pages)};
    return kErrorSuccess;
}

void PosixPlatform::advise_scattered_reads(std::uint8_t* view, std::size_t length) {
    // Only a hint: a view it cannot be given to reads as it did.
    (void)::madvise(view, length, MADV_RANDOM);
}

// A pwrite goes into the page cache the view shares, without a write fault per page. At most
// 256 KB a call: over a hole the write takes new page-cache folios as large as the call, and
// 2 MB ones were measured to come slow and unevenly (up to 0.5 s more per run in a virtual
// machine), smaller ones not.
constexpr std::size_t kStoreChunk = 0x40000;

void PosixPlatform::store_to_view(std::uint8_t* view, std::size_t at,
                                  std::span<const std::uint8_t> bytes) {
    const auto it = m_views.find(view);
    std::size_t done = 0;
    const bool in_view = it != m_views.end() && at <= it->second.length &&
                         bytes.size() <= it->second.length - at;
    if (in_view) forget_zeros(it->second.id, it->second.offset + at, bytes.size());
    if (in_view && it->second.fd >= 0) {
        const off_t start = static_cast<off_t>(it->second.offset + at);
        while (done < bytes.size()) {
            const ssize_t part =
                ::pwrite(it->second.fd, bytes.data() + done,
                         std::min(bytes.size() - done, kStoreChunk),
                         start + static_cast<off_t>(done));
            if (part < 0 && errno == EINTR) continue;
            if (part <= 0) break;
            done += static_cast<std::size_t>(part);
        }
    }
    Platform::store_to_view(view, at + done, bytes.subspan(done));
}

bool PosixPlatform::view_reads_as_zeros(const std::uint8_t* view, std::size_t at,
                                        std::size_t length) {
    const auto it = m_views.find(const_cast<std::uint8_t*>(view));
    if (it == m_views.end() || !it->second.zero_pages || length == 0 ||
        at > it->second.length || length > it->second.length - at) {
        return false;
    }
    const std::size_t page = view_page_size();
    for (std::size_t p = at / page; p <= (at + length - 1) / page; ++p) {
        const std::uint64_t word =
            it->second.zero_pages[p / kBitsPerWord].load(std::memory_order_acquire);
        if ((word >> (p % kBitsPerWord) & 1) == 0) return false;
    }
    return true;
}

void PosixPlatform::forget_zeros(const FileId& id, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return;
    const std::size_t page = view_page_size();
    for (auto& [base, view] : m_views) {
        if (!view.zero_pages || view.id != id || offset >= view.offset + view.length ||
            offset + length <= view.offset) {
            continue;
        }
        const std::uint64_t from = std::max(offset, view.offset) - view.offset;
        const std::uint64_t to = std::min(offset + length, view.offset + view.length) - view.offset;
        for (std::uint64_t p = from / page; p <= (to - 1) / page; ++p) {
            view.zero_pages[p / kBitsPerWord].fetch_and(~(std::uint64_t{1} << (p % kBitsPerWord)),
                                                        std::memory_order_release);
        }
    }
}

WinError PosixPlatform::flush_view(std::uint8_t* view) {
    const auto it = m_views.find(view);
    if (it == m_views.end()) return kErrorInvalidParameter;
    // Like FlushViewOfFile: hand the dirty pages to the file, without waiting for the disk.
    if (::msync(view, it->second.length, MS_ASYNC) != 0) return code_of(errno);
    return kErrorSuccess;
}

WinError PosixPlatform::unmap_view(std::uint8_t* view) {
    const auto it = m_views.find(view);
    if (it == m_views.end()) return kErrorInvalidAddress;
    (void)fault::forget_view(it->second.fault_slot);  // this backend's handler takes no view
    if (::munmap(view, it->second.length) != 0) return code_of(errno);
    if (it->second.fd >= 0) ::close(it->second.fd);
    m_views.erase(it);
    return kErrorSuccess;
}

WinError PosixPlatform::close_handle(Handle handle) {
    if (const auto it = m_files.find(handle); it != m_files.end()) {
        fault::forget_file(it->second.fault_slot);
        const std::unique_lock changing(m_filesLock);
        ::close(it->second.fd);  // also drops the lock
        m_files.erase(it);
        return kErrorSuccess;
    }
    if (const auto it = m_mappings.find(handle); it != m_mappings.end()) {
        ::close(it->second.fd);  // views stay valid, as they do on Windows
        m_mappings.erase(it);
        return kErrorSuccess;
    }
    return kErrorInvalidHandle;
}

WinError PosixPlatform::take_ownership(int fd, FileId& id) const {
    struct stat info;
    if (::fstat(fd, &info) != 0) return code_of(errno);
    id = {info.st_dev, info.st_ino};
    if (is_held(id)) return kErrorSharingViolation;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? kErrorSharingViolation : code_of(errno);
    }
    return kErrorSuccess;
}

bool PosixPlatform::held_anywhere(const char* path) const {
    struct stat info;
    if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (is_held({info.st_dev, info.st_ino})) return true;
    return locked_elsewhere(path, O_NOFOLLOW);
}

bool PosixPlatform::locked_elsewhere(const char* path, int flags) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops the lock it may have taken
    return held;
}

bool PosixPlatform::is_held(const FileId& id) const {
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const auto& entry) { return entry.second.id == id; }) ||
           std::any_of(m_mappings.begin(), m_mappings.end(),
                       [&](const auto& entry) { return entry.second.id == id; });
}

WinError open_regular(const char* path, int flags, int& fd) {
    struct stat info;
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return kErrorNotRegularFile;
    fd = ::open(path, flags | O_NONBLOCK, 0666);
    if (fd < 0) return open_error(path, errno);
    if (::fstat(fd, &info) != 0) return close_with(fd, code_of(errno));
    if (!S_ISREG(info.st_mode)) return close_with(fd, kErrorNotRegularFile);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        return close_with(fd, code_of(errno));
    }
    return kErrorSuccess;
}

bool read_only_mode(mode_t mode) { return S_ISREG(mode) && (mode & 0222) == 0; }

bool is_read_only(const char* path, bool follow) {
    struct stat info;
    return (follow ? ::stat(path, &info) : ::lstat(path, &info)) == 0 &&
           read_only_mode(info.st_mode);
}

WinError write_all(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t count = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                         : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (count < 0) {
            if (errno == EINTR) continue;
            return code_of(errno);
        }
        if (count == 0) return kErrorDiskFull;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
        if (offset >= 0) offset += count;
    }
    return kErrorSuccess;
}

}  // namespace posix

// What getcwd gives is the bytes of the name, UTF-8 as every name the kit makes.
std::string current_folder() {
    std::string folder(256, '\0');
    for (;;) {
        if (::getcwd(folder.data(), folder.size()) != nullptr) {
            folder.resize(std::char_traits<char>::length(folder.c_str()));
            return folder;
        }
        if (errno != ERANGE) return {};
        folder.resize(folder.size() * 2);
    }
}

// A terminal reads the UTF-8 bytes themselves: standard output is written as a file is.
bool standard_output_is_console() { return false; }

WinError write_console(std::string_view text) {
    (void)text;
    return kErrorInvalidHandle;  // there is no such console to write to
}

Platform& system_platform() {
    // An oversize write must fail with EFBIG (a full disk), not end the run with SIGXFSZ.
    static const bool bIgnoreFileSizeSignal = [] {
        (void)::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)bIgnoreFileSizeSignal;
    static posix::PosixPlatform backend;
    static const bool bViewFaultsCaught = [] {
        posix::catch_view_faults();
        return true;
    }();
    (void)bViewFaultsCaught;
    return backend;
}

}  // namespace talv
