#include "edition/run/track_crc.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "common/crc32.h"
#include "common/parallel_parts.h"
#include "common/platform.h"

namespace talv {

namespace {

// Three threads read a track from the page cache at well over the disk's rate (50 GB/s on the
// 15-core machine that measured it, bench_track_crc); past three the passes go no faster, but
// each thread more adds CPU time: where the file has holes, the pages they read are added to the
// cache under one lock (step 5 of a full run pinned to six cores: about 120 ms of CPU with
// three threads, 225 ms with six, in about the same wall time).
constexpr unsigned kMaxCrcThreads = 3;
// Below this a thread costs more to start than its share of the CRC takes.
constexpr std::size_t kMinThreadBytes = std::size_t{256} << 10;
// A read pass's buffer per thread: small enough that the CRC finds the bytes still in the
// cache the read put them in.
constexpr std::size_t kReadBytes = std::size_t{256} << 10;

// Threads worth starting for `bytes` of CRC work, out of `threads`.
unsigned threads_for(std::uint64_t bytes, unsigned threads) {
    const std::uint64_t useful = std::max<std::uint64_t>(1, bytes / kMinThreadBytes);
    return static_cast<unsigned>(std::min<std::uint64_t>(std::max(threads, 1u), useful));
}

std::uint64_t block_length(std::uint64_t size, std::size_t block_bytes, std::size_t block) {
    return std::min<std::uint64_t>(block_bytes, size - std::uint64_t{block} * block_bytes);
}

std::size_t block_count(std::uint64_t size, std::size_t block_bytes) {
    return static_cast<std::size_t>((size + block_bytes - 1) / block_bytes);
}

}  // namespace

unsigned crc_thread_count() {
    // The processors this process may use, not the machine's: under taskset -c 0,1 that is 2.
    return usable_threads(kMaxCrcThreads);
}

std::uint32_t joined_crc32(const BlockCrcs& table) {
    std::uint32_t crc = 0;  // the CRC of no bytes
    for (std::size_t i = 0; i < table.crcs.size(); ++i) {
        crc = crc32_joined(crc, table.crcs[i],
                         static_cast<std::size_t>(block_length(table.size, table.block_bytes, i)));
    }
    return crc;
}

BlockReads whole_file_reads(Handle file, std::uint64_t size, std::size_t block_bytes) {
    assert(block_bytes > 0 && block_bytes <= kCrc32MaxJoinedBytes);
    BlockReads reads{file, {block_bytes, size, {}}, {}};
    reads.table.crcs.resize(block_count(size, block_bytes));
    reads.blocks.resize(reads.table.crcs.size());
    for (std::size_t i = 0; i < reads.blocks.size(); ++i) reads.blocks[i] = i;
    return reads;
}

BlockReadsDone read_block_crcs(std::span<BlockReads> passes, unsigned threads) {
    // Every pass's blocks in one list, so that one set of threads reads them all.
    struct Item {
        std::size_t pass;
        std::size_t block;
    };
    std::vector<Item> items;
    std::uint64_t bytes = 0;
    for (std::size_t pass = 0; pass < passes.size(); ++pass) {
        const BlockCrcs& table = passes[pass].table;
        for (const std::size_t block : passes[pass].blocks) {
            items.push_back({pass, block});
            bytes += block_length(table.size, table.block_bytes, block);
        }
    }
    // Each thread takes the next item when it is done with one: blocks of one file may read
    // slower than another's (pages just written), and a thread may be held up on a busy machine.
    // Items are taken in order, so every item before the first one whose read failed is read
    // and those past it need not be: which one it is does not depend on how the threads went.
    // Each failed item's why and where, written by the one thread that read it.
    std::vector<std::pair<WinError, std::uint64_t>> failures(items.size());
    Platform& os = platform();
    const unsigned workers = threads_for(bytes, threads);
    std::vector<std::vector<std::uint8_t>> buffers(std::min<std::size_t>(workers, items.size()));
    const std::size_t failed = run_in_order(items.size(), workers, [&](std::size_t worker,
                                                                       std::size_t i) {
        std::vector<std::uint8_t>& buffer = buffers[worker];
        if (buffer.empty()) buffer.resize(kReadBytes);  // on the thread that reads into it
        BlockReads& pass = passes[items[i].pass];
        const std::size_t block = items[i].block;
        std::uint64_t at = std::uint64_t{block} * pass.table.block_bytes;
        std::uint64_t left = block_length(pass.table.size, pass.table.block_bytes, block);
        std::uint32_t crc = crc32_of({});
        while (left > 0) {
            if (interrupted()) {
                failures[i] = {kErrorCancelled, at};
                return false;
            }
            const auto wanted = std::span(buffer).first(
                static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
            std::size_t got = 0;
            const WinError code = os.read_at(pass.file, at, wanted, got);
            if (code != kErrorSuccess || got == 0) {
                failures[i] = {code != kErrorSuccess ? code : kErrorHandleEof, at};
                return false;
            }
            crc = crc32_continued(crc, wanted.first(got));
            at += got;
            left -= got;
        }
        pass.table.crcs[block] = crc;
        return true;
    });
    if (failed >= items.size()) return {passes.size(), kErrorSuccess, 0};
    return {items[failed].pass, failures[failed].first, failures[failed].second};
}

}  // namespace talv
