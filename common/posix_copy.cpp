// POSIX backend: copy_to_new_file, a reflink where the file system offers one, else the source's
// extents copied in the kernel (or through a buffer) with its holes left holes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "posix_backend.h"

namespace talv::posix {

namespace {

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
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Whether a copy looks for Ctrl-C between its parts (copy_to_new_file's does).
enum class Stop { Never, AtInterrupt };

// In the kernel where it can (copy_file_range), else through a buffer; in parts of 64 MB at
// most, so a copy that stops at Ctrl-C does so soon after it.
[[nodiscard]] WinError copy_range(int source, int target, off_t offset, off_t length, Stop stop) {
    std::vector<std::uint8_t> buffer;
    bool in_kernel = true;
    while (length > 0) {
        if (stop == Stop::AtInterrupt && interrupted()) return kErrorCancelled;
        const auto chunk = static_cast<std::size_t>(std::min<off_t>(length, off_t{1} << 26));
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

// Copies the data extents of source within [from, size); the holes between them stay holes of
// the target.
[[nodiscard]] WinError copy_extents(int source, int target, off_t from, off_t size, Stop stop) {
    for (off_t at = from; at < size;) {
        if (stop == Stop::AtInterrupt && interrupted()) return kErrorCancelled;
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
        if (WinError code = copy_range(source, target, data, end - data, stop)) return code;
        at = end;
    }
    return kErrorSuccess;
}

}  // namespace

// The new file grows with the copy: no size is set up front, so a copy stopped at any point
// (a kill, a full disk) is shorter than its source. A reflink is all or nothing, and cheaper
// than any skip; otherwise the skipped range is left a hole.
WinError PosixPlatform::copy_to_new_file(Handle from, const char* to, FileRange skipped,
                                         Handle* kept) {
    const auto it = m_files.find(from);
    if (it == m_files.end()) return kErrorInvalidHandle;
    if (!it->second.readable) return kErrorAccessDenied;
    const int source = it->second.fd;
    struct stat source_info;
    if (::fstat(source, &source_info) != 0) return code_of(errno);
    int fd = -1;
    if (WinError code = create_new(to, fd, kept != nullptr ? O_RDWR : O_WRONLY)) return code;
    ScopedFd target(fd);
    WinError code = copy_into(source, target.get(), source_info, skipped);
    if (code == kErrorSuccess && kept != nullptr) *kept = keep_new(target.release(), to);
    return code;
}

WinError PosixPlatform::copy_into(int source, int target, const struct stat& source_info,
                                  FileRange skipped) {
    // A reflink is one step: Ctrl-C before it stops the copy, one after it comes too late.
    if (interrupted()) return kErrorCancelled;
#if defined(__linux__)
    if (::ioctl(target, FICLONE, source) == 0) return kErrorSuccess;
#endif
    // The hole lookups move the held file's position; read_file must find it where it was.
    const off_t position = ::lseek(source, 0, SEEK_CUR);
    const auto size = static_cast<std::uint64_t>(source_info.st_size);
    const std::uint64_t skip_from = std::min(skipped.offset, size);
    const std::uint64_t skip_to = skip_from + std::min(skipped.length, size - skip_from);
    WinError code =
        copy_extents(source, target, 0, static_cast<off_t>(skip_from), Stop::AtInterrupt);
    if (code == kErrorSuccess) {
        code = copy_extents(source, target, static_cast<off_t>(skip_to), source_info.st_size,
                            Stop::AtInterrupt);
    }
    if (position >= 0 && ::lseek(source, position, SEEK_SET) < 0 && code == kErrorSuccess) {
        code = code_of(errno);
    }
    if (code != kErrorSuccess) return code;
    struct stat target_info;
    if (::fstat(target, &target_info) != 0) return code_of(errno);
    // A source that ends in a hole: its size is the last thing set.
    if (target_info.st_size < source_info.st_size &&
        ::ftruncate(target, source_info.st_size) != 0) {
        return code_of(errno);
    }
    return kErrorSuccess;
}

}  // namespace talv::posix
