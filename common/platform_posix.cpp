// POSIX backend. It behaves as the Win32 one does under Wine: share mode 0 is an exclusive
// non-blocking lock held while the file is open (and while a mapping of it is), and within
// this process the held files are known by device and inode, so a second open through any
// name or link fails as it does on Windows; only regular files open; a read-write mapping
// with a larger maximum size grows the file, a view past the mapping's end fails up front,
// and errors come back as the Windows codes kernel32 gives for the same cases
// (tests/common/test_platform.cpp holds both builds to one table).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "platform.h"
#include "platform_posix_testing.h"

extern char** environ;

namespace talv {

namespace {

struct ErrnoCode {
    int error;
    WinError code;
};

// clang-format off
constexpr ErrnoCode aErrnoCodes[] = {
    {ENOENT,       kErrorFileNotFound},
    {ENOTDIR,      kErrorPathNotFound},
    {EACCES,       kErrorAccessDenied},
    {EPERM,        kErrorAccessDenied},
    {EROFS,        kErrorAccessDenied},
    {EISDIR,       kErrorAccessDenied},
    {EMFILE,       kErrorTooManyOpenFiles},
    {ENFILE,       kErrorTooManyOpenFiles},
    {EBADF,        kErrorInvalidHandle},
    {ENOMEM,       kErrorNotEnoughMemory},
    {EIO,          kErrorWriteFault},
    {EWOULDBLOCK,  kErrorSharingViolation},
    {ETXTBSY,      kErrorSharingViolation},
    {ENOSPC,       kErrorDiskFull},
    {EDQUOT,       kErrorDiskFull},
    {EFBIG,        kErrorDiskFull},
    {EINVAL,       kErrorInvalidParameter},
    {ENAMETOOLONG, kErrorFilenameExcedRange},
    {ELOOP,        kErrorPathNotFound},
    {EPIPE,        kErrorNoData},
    {ENXIO,        kErrorAccessDenied},  // a FIFO with no reader, opened for writing
};
// clang-format on

WinError code_of(int error) {
    for (const ErrnoCode& entry : aErrnoCodes) {
        if (entry.error == error) return entry.code;
    }
    return kErrorInvalidParameter;
}

// ENOENT is "path not found" when the folder itself is missing, as Windows tells the two apart
// (an empty name counts as a missing folder there too).
WinError open_error(const char* path, int error) {
    if (error != ENOENT) return code_of(error);
    std::string folder(path);
    if (folder.empty()) return kErrorPathNotFound;
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos) return kErrorFileNotFound;
    folder.resize(slash == 0 ? 1 : slash);
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? kErrorFileNotFound
                                                                       : kErrorPathNotFound;
}

bool g_bFallocateUnsupported = false;

// Anything but a regular file is refused with the code Windows gives for a folder, one code
// for every such type (a FIFO, a device, a socket), so no open ever waits on a writer.
constexpr WinError kErrorNotRegularFile = kErrorAccessDenied;

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

struct FileEntry {
    int fd;
    Access access;
    FileId id;
    bool readable = true;  // false for a file made by create_file, as GENERIC_WRITE alone
};

struct MappingEntry {
    int fd;  // a duplicate: like a section object, the mapping keeps the file (and its lock)
    Access access;
    std::uint64_t size;
    FileId id;
};

WinError close_with(int fd, WinError code) {
    ::close(fd);
    return code;
}

// Closes a descriptor on every way out of a copy.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

class PosixPlatform final : public Platform {
public:
    std::uint32_t allocation_granularity() override {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::uint32_t>(page) : 4096u;
    }

    WinError open_file(const char* path, Access access, Handle& file) override {
        file = kNoHandle;
        const int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        int fd = -1;
        if (WinError code = open_regular(path, flags, fd)) return code;
        FileId id{};
        if (WinError code = take_ownership(fd, id)) return close_with(fd, code);
        file = next_handle();
        m_files[file] = {fd, access, id};
        return kErrorSuccess;
    }

    // Like CreateFileA with CREATE_ALWAYS: nothing is cut until the file is known to be ours.
    WinError create_file(const char* path, Handle& file) override {
        file = kNoHandle;
        int fd = -1;
        if (WinError code = open_regular(path, O_WRONLY | O_CREAT | O_CLOEXEC, fd)) return code;
        FileId id{};
        if (WinError code = take_ownership(fd, id)) return close_with(fd, code);
        if (::ftruncate(fd, 0) != 0) return close_with(fd, code_of(errno));
        file = next_handle();
        m_files[file] = {fd, Access::ReadWrite, id, false};
        return kErrorSuccess;
    }

    WinError read_file(Handle file, std::span<std::uint8_t> bytes, std::size_t& read) override {
        read = 0;
        const auto it = m_files.find(file);
        if (it == m_files.end()) return kErrorInvalidHandle;
        if (!it->second.readable) return kErrorAccessDenied;
        for (;;) {
            const ssize_t count = ::read(it->second.fd, bytes.data(), bytes.size());
            if (count >= 0) {
                read = static_cast<std::size_t>(count);
                return kErrorSuccess;
            }
            if (errno != EINTR) return code_of(errno);
        }
    }

    WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
        const auto it = m_files.find(file);
        if (it == m_files.end()) return kErrorInvalidHandle;
        if (it->second.access != Access::ReadWrite) return kErrorAccessDenied;
        return write_all(it->second.fd, bytes, -1);
    }

    // DeleteFileA refuses a file that is open without sharing, by any of its hard links; a
    // symbolic link is removed itself, whatever it points to.
    WinError delete_file(const char* path) override {
        if (held_anywhere(path)) return kErrorSharingViolation;
        if (::unlink(path) != 0) return open_error(path, errno);
        return kErrorSuccess;
    }

    // MoveFileExA refuses to move a file that is open without sharing (a sharing violation)
    // and to replace one (access denied).
    WinError move_file(const char* from, const char* to) override {
        if (held_anywhere(from)) return kErrorSharingViolation;
        if (held_anywhere(to)) return kErrorAccessDenied;
        if (::rename(from, to) == 0) return kErrorSuccess;
        const int error = errno;
        struct stat info;
        // ENOENT with `from` there: the folder of `to` is missing.
        if (error == ENOENT && ::lstat(from, &info) == 0) return kErrorPathNotFound;
        return open_error(from, error);
    }

    WinError get_file_size(Handle file, std::uint64_t& size) override {
        const auto it = m_files.find(file);
        if (it == m_files.end()) return kErrorInvalidHandle;
        struct stat info;
        if (::fstat(it->second.fd, &info) != 0) return code_of(errno);
        size = static_cast<std::uint64_t>(info.st_size);
        return kErrorSuccess;
    }

    WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                            Handle& mapping) override {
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
        m_mappings[mapping] = {fd, access, size, it->second.id};
        return kErrorSuccess;
    }

    // The checks come in MapViewOfFile's order: alignment, access, start, end.
    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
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
        if (access == Access::ReadWrite) {
            // Fill holes of a sparse file before writing through the view: a full disk then
            // fails here instead of killing the process at the first store.
            if (WinError code = allocate(entry.fd, offset, length)) return code;
        }
        const int protection = access == Access::Read ? PROT_READ : PROT_READ | PROT_WRITE;
        void* base = ::mmap(nullptr, length, protection, MAP_SHARED, entry.fd,
                            static_cast<off_t>(offset));
        if (base == MAP_FAILED) return code_of(errno);
        view = static_cast<std::uint8_t*>(base);
        m_views[view] = length;
        return kErrorSuccess;
    }

    WinError flush_view(std::uint8_t* view) override {
        const auto it = m_views.find(view);
        if (it == m_views.end()) return kErrorInvalidParameter;
        // Like FlushViewOfFile: hand the dirty pages to the file, without waiting for the disk.
        if (::msync(view, it->second, MS_ASYNC) != 0) return code_of(errno);
        return kErrorSuccess;
    }

    WinError unmap_view(std::uint8_t* view) override {
        const auto it = m_views.find(view);
        if (it == m_views.end()) return kErrorInvalidAddress;
        if (::munmap(view, it->second) != 0) return code_of(errno);
        m_views.erase(it);
        return kErrorSuccess;
    }

    WinError close_handle(Handle handle) override {
        if (const auto it = m_files.find(handle); it != m_files.end()) {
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

    // Like CopyFileA: the source is read beside other readers only, and the target is cut only
    // once it is held with no sharing and known not to be the source under another name.
    WinError copy_file(const char* from, const char* to) override {
        int fd = -1;
        if (WinError code = open_regular(from, O_RDONLY | O_CLOEXEC, fd)) return code;
        const ScopedFd source(fd);
        struct stat source_info;
        if (::fstat(source.get(), &source_info) != 0) return code_of(errno);
        if (is_held({source_info.st_dev, source_info.st_ino})) return kErrorSharingViolation;
        if (::flock(source.get(), LOCK_SH | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? kErrorSharingViolation : code_of(errno);
        }

        if (WinError code = open_regular(to, O_WRONLY | O_CREAT | O_CLOEXEC, fd)) return code;
        const ScopedFd target(fd);
        FileId target_id{};
        // The source's shared lock already refuses it; the identity check says why.
        if (WinError code = take_ownership(target.get(), target_id)) return code;
        if (target_id == FileId{source_info.st_dev, source_info.st_ino}) {
            return kErrorSharingViolation;
        }

        if (::ftruncate(target.get(), 0) != 0) return code_of(errno);
#if defined(__linux__)
        if (::ioctl(target.get(), FICLONE, source.get()) == 0) return kErrorSuccess;
#endif
        if (::ftruncate(target.get(), source_info.st_size) != 0) return code_of(errno);
        return copy_extents(source.get(), target.get(), source_info.st_size);
    }

    bool sole_console_process() override { return false; }  // a terminal outlives its programs

    WinError run_program(const char* const* argv, int& exit_code) override {
        exit_code = -1;
        pid_t child = 0;
        // posix_spawnp reports a program it cannot find or start as its result, not as a child
        // that exits with 127.
        const int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr,
                                         const_cast<char* const*>(argv), environ);
        if (error != 0) return code_of(error);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return code_of(errno);
        }
        if (WIFEXITED(status)) {
            exit_code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            exit_code = 128 + WTERMSIG(status);  // as a shell reports it
        }
        return kErrorSuccess;
    }

private:
    // Copies the data extents of source; the holes between them stay holes of the target.
    static WinError copy_extents(int source, int target, off_t size) {
        for (off_t at = 0; at < size;) {
            off_t data = ::lseek(source, at, SEEK_DATA);
            if (data < 0 && errno == ENXIO) return kErrorSuccess;  // the rest is one hole
            off_t end = size;
            if (data < 0) {
                if (errno != EINVAL) return code_of(errno);
                data = at;  // no hole lookup on this file system: all of it is data
            } else {
                const off_t hole = ::lseek(source, data, SEEK_HOLE);
                if (hole >= 0) end = std::min(size, hole);
            }
            if (WinError code = copy_range(source, target, data, end - data)) return code;
            at = end;
        }
        return kErrorSuccess;
    }

    // In the kernel where it can (copy_file_range), else through a buffer.
    static WinError copy_range(int source, int target, off_t offset, off_t length) {
        std::vector<std::uint8_t> buffer;
        bool in_kernel = true;
        while (length > 0) {
            const auto chunk = static_cast<std::size_t>(std::min<off_t>(length, 1 << 30));
            ssize_t done = -1;
#if defined(__linux__)
            if (in_kernel) {
                off_t in = offset, out = offset;
                done = ::copy_file_range(source, &in, target, &out, chunk, 0);
                if (done < 0 && errno == EINTR) continue;
                if (done < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
                    errno != EOPNOTSUPP) {
                    return code_of(errno);
                }
                in_kernel = done >= 0;
            }
#else
            in_kernel = false;
#endif
            if (!in_kernel) {
                buffer.resize(std::size_t{1} << 20);
                done = ::pread(source, buffer.data(), std::min(chunk, buffer.size()), offset);
                if (done < 0 && errno == EINTR) continue;
                if (done < 0) return code_of(errno);
                const auto count = static_cast<std::size_t>(done);
                if (WinError code = write_all(target, std::span(buffer).first(count), offset)) {
                    return code;
                }
            }
            if (done == 0) return kErrorHandleEof;  // the source was cut while it was copied
            offset += done;
            length -= done;
        }
        return kErrorSuccess;
    }

    // Opens without waiting (a FIFO or a device would block here) and only a regular file.
    static WinError open_regular(const char* path, int flags, int& fd) {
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

    // Share mode 0: refused if this process holds the file already (the lock alone would not
    // tell, as a second flock of one process succeeds), or if another process holds its lock.
    WinError take_ownership(int fd, FileId& id) const {
        struct stat info;
        if (::fstat(fd, &info) != 0) return code_of(errno);
        id = {info.st_dev, info.st_ino};
        if (is_held(id)) return kErrorSharingViolation;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? kErrorSharingViolation : code_of(errno);
        }
        return kErrorSuccess;
    }

    // Held by this process, or by another through its lock: a regular file only (a symbolic
    // link is deleted or renamed itself). A file it cannot open to ask is not known to be held.
    bool held_anywhere(const char* path) const {
        struct stat info;
        if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
        if (is_held({info.st_dev, info.st_ino})) return true;
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);  // drops the lock it may have taken
        return held;
    }

    bool is_held(const FileId& id) const {
        return std::any_of(m_files.begin(), m_files.end(),
                           [&](const auto& entry) { return entry.second.id == id; }) ||
               std::any_of(m_mappings.begin(), m_mappings.end(),
                           [&](const auto& entry) { return entry.second.id == id; });
    }

    // offset -1 writes at the file's position, any other at that offset.
    static WinError write_all(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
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

    // Gives the range disk blocks now, so a full disk fails here, not as a fault at a store
    // into a view later.
    static WinError allocate(int fd, std::uint64_t offset, std::uint64_t length) {
        if (length == 0) return kErrorSuccess;
#if defined(__linux__)
        if (!g_bFallocateUnsupported &&
            ::fallocate(fd, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) {
            return kErrorSuccess;
        }
        if (!g_bFallocateUnsupported && errno != EOPNOTSUPP && errno != ENOSYS) {
            return code_of(errno);
        }
#endif
        return allocate_by_writing(fd, offset, length);
    }

    // Without fallocate: every sector of the range that reads as zeros (a hole, or bytes past
    // the end) is written with zeros. That allocates holes and leaves written bytes as they
    // are (the page cache is the one the views share, so dirty pages of a view read back as
    // they are). 512 bytes is below every file system's block size.
    static WinError allocate_by_writing(int fd, std::uint64_t offset, std::uint64_t length) {
        constexpr std::size_t kBlock = 0x10000;
        constexpr std::size_t kSector = 512;
        std::vector<std::uint8_t> block(kBlock);
        const std::vector<std::uint8_t> zeros(kBlock);
        const std::uint64_t end = offset + length;
        while (offset < end) {
            const std::size_t count = static_cast<std::size_t>(
                std::min<std::uint64_t>(kBlock - offset % kBlock, end - offset));
            // Read until the end of the file; past it, the bytes are zeros.
            std::size_t got = 0;
            while (got < count) {
                const ssize_t part = ::pread(fd, block.data() + got, count - got,
                                             static_cast<off_t>(offset + got));
                if (part < 0 && errno == EINTR) continue;
                if (part < 0) return code_of(errno);
                if (part == 0) break;
                got += static_cast<std::size_t>(part);
            }
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(got),
                      block.begin() + static_cast<std::ptrdiff_t>(count), 0);
            // Runs of zero sectors (at sector boundaries of the file), each written in one call.
            std::size_t run = 0;
            for (std::size_t at = 0;;) {
                const bool done = at >= count;
                const std::size_t next = done ? count
                                              : std::min<std::size_t>(
                                                    count, at + kSector - (offset + at) % kSector);
                const auto first = block.begin() + static_cast<std::ptrdiff_t>(at);
                const auto last = block.begin() + static_cast<std::ptrdiff_t>(next);
                if (!done && std::all_of(first, last, [](std::uint8_t b) { return b == 0; })) {
                    at = next;
                    continue;
                }
                if (at > run) {
                    if (WinError code = write_all(fd, std::span(zeros).first(at - run),
                                                  static_cast<off_t>(offset + run))) {
                        return code;
                    }
                }
                if (done) break;
                run = at = next;
            }
            offset += count;
        }
        return kErrorSuccess;
    }

    Handle next_handle() { return ++m_lastHandle; }

    Handle m_lastHandle = 0;
    std::map<Handle, FileEntry> m_files;
    std::map<Handle, MappingEntry> m_mappings;
    std::map<std::uint8_t*, std::size_t> m_views;  // munmap needs the length
};

}  // namespace

void set_fallocate_unsupported(bool unsupported) { g_bFallocateUnsupported = unsupported; }

Platform& system_platform() {
    // An oversize write must fail with EFBIG (a full disk), not end the run with SIGXFSZ.
    static const bool bIgnoreFileSizeSignal = [] {
        (void)::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)bIgnoreFileSizeSignal;
    static PosixPlatform backend;
    return backend;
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

WinError standard_output_error() { return errno != 0 ? code_of(errno) : kErrorWriteFault; }

void advise_huge_pages(std::span<std::uint8_t> memory) {
#if defined(MADV_HUGEPAGE)
    // madvise wants a page-aligned start; the rest of a page before it is left out.
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory.data());
    const std::uintptr_t aligned = (start + page - 1) / page * page;
    const std::uintptr_t end = start + memory.size();
    if (end > aligned) {
        (void)::madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);  // a hint
    }
#else
    (void)memory;
#endif
}

}  // namespace talv
