#include "track_crc.h"

#include <zlib.h>
#if defined(TALV_HAVE_ISAL)
#include <isa-l/crc.h>
#endif

#include <algorithm>
#include <cassert>
#include <system_error>
#include <thread>

#include "common/mapped_file.h"
#include "common/platform.h"

namespace talv {

namespace {

constexpr unsigned kMaxCrcThreads = 8;
// Below this a thread costs more to start than its share of the CRC takes.
constexpr std::size_t kMinThreadBytes = std::size_t{256} << 10;
// zlib counts bytes in uInt and joins lengths in z_off_t, both 32 bits wide on Windows.
constexpr std::size_t kMaxPartBytes = std::size_t{1} << 30;

std::uint32_t one_pass_crc32(std::span<const std::uint8_t> bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), kMaxPartBytes);
#if defined(TALV_HAVE_ISAL)
        // The reflected CRC-32 of gzip and zlib, continued from crc as zlib's crc32 does.
        crc = ::crc32_gzip_refl(static_cast<std::uint32_t>(crc), bytes.data(),
                                static_cast<std::uint64_t>(part));
#else
        crc = ::crc32(crc, bytes.data(), static_cast<uInt>(part));
#endif
        bytes = bytes.subspan(part);
    }
    return static_cast<std::uint32_t>(crc);
}

// crc of A, crc of B, B's length (at most kMaxPartBytes) -> crc of A then B.
std::uint32_t join_crc32(std::uint32_t first, std::uint32_t second, std::size_t second_bytes) {
    return static_cast<std::uint32_t>(
        ::crc32_combine(first, second, static_cast<z_off_t>(second_bytes)));
}

// Threads worth starting for `bytes` of CRC work, out of `threads`.
unsigned threads_for(std::uint64_t bytes, unsigned threads) {
    const std::uint64_t useful = std::max<std::uint64_t>(1, bytes / kMinThreadBytes);
    return static_cast<unsigned>(std::min<std::uint64_t>(std::max(threads, 1u), useful));
}

// Runs work(i) for every i < count, in `threads` even shares of consecutive items, one share on
// this thread. A share whose thread cannot be started runs here too: the result is the same.
template <class Work>
void run_shared(std::size_t count, unsigned threads, const Work& work) {
    if (count == 0) return;
    const std::size_t shares = std::min<std::size_t>(std::max(threads, 1u), count);
    const auto run_share = [&](std::size_t share) {
        for (std::size_t i = count * share / shares; i < count * (share + 1) / shares; ++i) {
            work(i);
        }
    };
    std::vector<std::size_t> left_here;
    std::vector<std::jthread> started;  // joined when they go, on every way out
    started.reserve(shares);
    for (std::size_t share = 1; share < shares; ++share) {
        try {
            started.emplace_back(run_share, share);
        } catch (const std::system_error&) {
            left_here.push_back(share);
        }
    }
    run_share(0);
    for (const std::size_t share : left_here) run_share(share);
}

std::uint64_t block_length(std::uint64_t size, std::size_t block_bytes, std::size_t block) {
    return std::min<std::uint64_t>(block_bytes, size - std::uint64_t{block} * block_bytes);
}

std::size_t block_count(std::uint64_t size, std::size_t block_bytes) {
    return static_cast<std::size_t>((size + block_bytes - 1) / block_bytes);
}

std::span<const std::uint8_t> block_of(std::span<const std::uint8_t> bytes,
                                       std::size_t block_bytes, std::size_t block) {
    const std::size_t start = block * block_bytes;
    return bytes.subspan(start, std::min(block_bytes, bytes.size() - start));
}

}  // namespace

unsigned crc_thread_count() {
    // The processors this process may use, not the machine's: under taskset -c 0,1 that is 2.
    return std::clamp(usable_processor_count(), 1u, kMaxCrcThreads);
}

std::uint32_t track_crc32(std::span<const std::uint8_t> bytes, unsigned threads) {
    const std::size_t parts =
        std::max<std::size_t>(threads_for(bytes.size(), threads),
                              (bytes.size() + kMaxPartBytes - 1) / kMaxPartBytes);
    if (parts <= 1) return one_pass_crc32(bytes);
    const auto part = [&](std::size_t i) {
        const std::size_t start = bytes.size() * i / parts;
        return bytes.subspan(start, bytes.size() * (i + 1) / parts - start);
    };
    std::vector<std::uint32_t> crcs(parts);
    run_shared(parts, threads, [&](std::size_t i) { crcs[i] = one_pass_crc32(part(i)); });
    std::uint32_t crc = crcs[0];
    for (std::size_t i = 1; i < parts; ++i) crc = join_crc32(crc, crcs[i], part(i).size());
    return crc;
}

BlockCrcs block_crcs(std::span<const std::uint8_t> bytes, std::size_t block_bytes,
                     unsigned threads) {
    assert(block_bytes > 0 && block_bytes <= kMaxPartBytes);
    BlockCrcs table{block_bytes, bytes.size(), {}};
    table.crcs.resize(block_count(bytes.size(), block_bytes));
    run_shared(table.crcs.size(), threads_for(bytes.size(), threads), [&](std::size_t i) {
        table.crcs[i] = one_pass_crc32(block_of(bytes, block_bytes, i));
    });
    return table;
}

std::uint32_t joined_crc32(const BlockCrcs& table) {
    std::uint32_t crc = 0;  // the CRC of no bytes
    for (std::size_t i = 0; i < table.crcs.size(); ++i) {
        crc = join_crc32(crc, table.crcs[i],
                         static_cast<std::size_t>(block_length(table.size, table.block_bytes, i)));
    }
    return crc;
}

std::uint32_t rebuilt_crc32(const BlockCrcs& original, std::span<const std::uint8_t> built,
                            std::span<const WrittenRange> written, unsigned threads) {
    const std::size_t block_bytes = original.block_bytes;
    BlockCrcs table{block_bytes, built.size(), original.crcs};
    table.crcs.resize(block_count(built.size(), block_bytes));

    std::vector<bool> touched(table.crcs.size(), false);
    for (std::size_t i = 0; i < touched.size(); ++i) {
        // Past the original's end, or a last block that grew or shrank.
        touched[i] = i >= original.crcs.size() ||
                     block_length(original.size, block_bytes, i) !=
                         block_length(table.size, block_bytes, i);
    }
    for (const WrittenRange& range : written) {
        if (range.length == 0 || range.offset >= table.size) continue;
        const std::uint64_t end = range.offset + std::min(range.length, table.size - range.offset);
        for (std::uint64_t block = range.offset / block_bytes; block <= (end - 1) / block_bytes;
             ++block) {
            touched[static_cast<std::size_t>(block)] = true;
        }
    }

    std::vector<std::size_t> reread;
    for (std::size_t i = 0; i < touched.size(); ++i) {
        if (touched[i]) reread.push_back(i);
    }
    run_shared(reread.size(), threads_for(std::uint64_t{reread.size()} * block_bytes, threads),
               [&](std::size_t k) {
                   table.crcs[reread[k]] = one_pass_crc32(block_of(built, block_bytes, reread[k]));
               });
    return joined_crc32(table);
}

TrackFigures measure_track(const char* path) {
    MappedFile track;
    const MappedFile::Opened opened = track.open(path);
    if (opened.failed != MappedFile::Step::None) {
        return {opened.code != kErrorSuccess ? opened.code : kErrorFileInvalid, 0, 0};
    }
    return {kErrorSuccess, track.bytes().size(), track_crc32(track.bytes())};
}

TrackFigures measure_rebuilt_track(const char* path, const BlockCrcs& original,
                                   std::span<const WrittenRange> written) {
    MappedFile track;
    const MappedFile::Opened opened = track.open(path);
    if (opened.failed != MappedFile::Step::None) {
        return {opened.code != kErrorSuccess ? opened.code : kErrorFileInvalid, 0, 0};
    }
    return {kErrorSuccess, track.bytes().size(), rebuilt_crc32(original, track.bytes(), written)};
}

}  // namespace talv
