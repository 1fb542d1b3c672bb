// POSIX backend: disk space given to a range before a view writes it (fallocate, or zeros where
// the file system has no fallocate), the free space of a volume, and the huge-page hint for a
// large buffer.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fiemap.h>
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform_posix_testing.h"
#include "posix_backend.h"

namespace talv {

namespace {

bool g_bFallocateUnsupported = false;

// Without fallocate: every sector of the range that reads as zeros (a hole, or bytes past the
// end) is written with zeros. That allocates holes and leaves written bytes as they are (the
// page cache is the one the views share, so dirty pages of a view read back as they are). 512
// bytes is below every file system's block size.
[[nodiscard]] WinError allocate_by_writing(int fd, std::uint64_t offset, std::uint64_t length) {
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
            if (part < 0) return posix::code_of(errno);
            if (part == 0) break;
            got += static_cast<std::size_t>(part);
        }
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got),
                  block.begin() + static_cast<std::ptrdiff_t>(count), 0);
        // Runs of zero sectors (at sector boundaries of the file), each written in one call.
        std::size_t run = 0;
        for (std::size_t at = 0;;) {
            const bool done = at >= count;
            const std::size_t next =
                done ? count
                     : std::min<std::size_t>(count, at + kSector - (offset + at) % kSector);
            const auto first = block.begin() + static_cast<std::ptrdiff_t>(at);
            const auto last = block.begin() + static_cast<std::ptrdiff_t>(next);
            if (!done && std::all_of(first, last, [](std::uint8_t b) { return b == 0; })) {
                at = next;
                continue;
            }
            if (at > run) {
                if (WinError code = posix::write_all(fd, std::span(zeros).first(at - run),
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

#if defined(__linux__)
// Whether the extents of the file cover [offset, end) with blocks of their own: written, or
// allocated by an earlier fallocate (which SEEK_HOLE counts as a hole while nothing is
// cached). Space not yet placed (delayed allocation) or of unknown place counts as not
// covered, and so do blocks shared with another file (a reflinked copy) or stored encoded
// (compressed): a write there takes new blocks, so fallocate is asked as before. 0 or 1; -1
// where the file system cannot tell.
int extents_cover(int fd, std::uint64_t offset, std::uint64_t end) {
    constexpr unsigned kExtents = 32;
    alignas(struct fiemap) unsigned char
        buffer[sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent)];
    auto* map = reinterpret_cast<struct fiemap*>(buffer);
    constexpr std::uint32_t kNotPlaced = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                         FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_ENCODED;
    for (std::uint64_t at = offset; at < end;) {
        std::memset(buffer, 0, sizeof buffer);
        map->fm_start = at;
        map->fm_length = end - at;
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return -1;
        if (map->fm_mapped_extents == 0) return 0;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            if (extent.fe_logical > at || extent.fe_logical + extent.fe_length <= at ||
                (extent.fe_flags & kNotPlaced) != 0) {
                return 0;
            }
            at = std::max<std::uint64_t>(at, extent.fe_logical + extent.fe_length);
            if (at >= end) return 1;
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) return 0;
        }
    }
    return 1;
}
#endif

// Whether every byte of the range already has its blocks, so that fallocate would change
// nothing but the file's times, which a sync would then write. Without extents to ask,
// SEEK_HOLE finds no hole in it; a file system whose SEEK_HOLE knows no holes puts the first
// one at the end of every file, sparse or not, so a file with fewer blocks than bytes is
// believed only where a hole is reported before its end. The file's position, which its
// handles share, is put back.
bool range_has_blocks(int fd, std::uint64_t offset, std::uint64_t length) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (offset >= size || length > size - offset) return false;
#if defined(__linux__)
    if (const int covered = extents_cover(fd, offset, offset + length); covered >= 0) {
        return covered == 1;
    }
#endif
#if defined(SEEK_HOLE)
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return false;
    const off_t hole = ::lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
    bool whole = hole >= 0 && static_cast<std::uint64_t>(hole) >= offset + length;
    if (whole && static_cast<std::uint64_t>(info.st_blocks) * 512 < size) {
        const off_t first = ::lseek(fd, 0, SEEK_HOLE);
        whole = first >= 0 && static_cast<std::uint64_t>(first) < size;
    }
    (void)::lseek(fd, position, SEEK_SET);
    return whole;
#else
    return false;
#endif
}

}  // namespace

void set_fallocate_unsupported(bool unsupported) { g_bFallocateUnsupported = unsupported; }

WinError posix::allocate(int fd, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return kErrorSuccess;
#if defined(__linux__)
    if (!g_bFallocateUnsupported && range_has_blocks(fd, offset, length)) return kErrorSuccess;
    if (!g_bFallocateUnsupported &&
        ::fallocate(fd, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) {
        return kErrorSuccess;
    }
    if (!g_bFallocateUnsupported && errno != EOPNOTSUPP && errno != ENOSYS) {
        return posix::code_of(errno);
    }
#endif
    return allocate_by_writing(fd, offset, length);
}

// What an unprivileged writer may still use: the blocks kept for root are not counted.
WinError posix::PosixPlatform::free_space(const char* path, std::uint64_t& bytes) {
    bytes = 0;
    struct statvfs info {};
    if (::statvfs(path, &info) != 0) return posix::open_error(path, errno);
    bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    return kErrorSuccess;
}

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
