// POSIX backend: disk space given to a range before a view writes it (fallocate, or zeros where
// the file system has no fallocate), the free space of a volume, and the huge-page hint for a
// large buffer.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

void set_fallocate_unsupported(bool unsupported) { g_bFallocateUnsupported = unsupported; }

WinError posix::allocate(int fd, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return kErrorSuccess;
#if defined(__linux__)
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
