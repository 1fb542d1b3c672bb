// The threaded and block-wise track CRCs against one plain zlib pass over the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/run/track_crc.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t KiB = std::size_t{1} << 10;
constexpr std::size_t MiB = std::size_t{1} << 20;

// The reference: zlib's crc32 in a single call.
std::uint32_t plain_crc32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(TrackCrcThreads, ThreadCountFitsTheMachine) {
    EXPECT_GE(crc_thread_count(), 1u);
    EXPECT_LE(crc_thread_count(), 3u);
}

#if defined(__linux__)
// Pinned as taskset pins it, the CRC sizes itself to the processors left to it.
TEST(TrackCrcThreads, ThreadCountFollowsTheAffinity) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> usable;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) usable.push_back(cpu);
    }
    for (std::size_t keep : {std::size_t{1}, std::size_t{2}}) {
        if (usable.size() < keep) continue;
        SCOPED_TRACE(keep);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < keep; ++i) CPU_SET(usable[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(usable_processor_count(), keep);
        EXPECT_EQ(crc_thread_count(), keep);
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
    EXPECT_EQ(usable_processor_count(), usable.size());
}
#endif

// The vector CRC (ISA-L where the build found it) folds 16 to 256 bytes at a time from any
// start: every start within a cache line, and lengths around each fold width.
TEST(TrackCrc, EqualsOnePlainPassFromEveryStart) {
    const Bytes bytes = random_bytes(4 * KiB, 23);
    for (std::size_t start = 0; start < 64; ++start) {
        for (std::size_t length = 0; length <= 1100; length += length < 300 ? 1 : 97) {
            const std::span<const std::uint8_t> part(bytes.data() + start, length);
            ASSERT_EQ(crc32_of(part), plain_crc32(part)) << start << " + " << length;
        }
    }
    EXPECT_EQ(crc32_of(bytes), plain_crc32(bytes));
}

// A read pass over a file: each block's CRC is that block's own, the last holds what is left,
// and joined they give the whole file's CRC, whatever the threads.
TEST(BlockCrcTable, HoldsEveryBlockAndJoinsToTheWhole) {
    struct Case {
        std::size_t size;
        std::size_t block_bytes;
        std::size_t blocks;
    };
    // clang-format off
    const Case cases[] = {
        {0,                 MiB,   0},
        {1,                 MiB,   1},
        {MiB - 1,           MiB,   1},
        {MiB,               MiB,   1},
        {MiB + 1,           MiB,   2},
        {5 * MiB + 17,      MiB,   6},
        {100 * 1000 + 3,    4096,  25},
        {12345,             1000,  13},
        {7,                 1,     7},
    };
    // clang-format on
    const Bytes bytes = random_bytes(5 * MiB + 17, 23);
    const TempDir folder;
    const std::string path = (folder.path() / "track.bin").string();
    write_file(path, bytes);
    Handle file = kNoHandle;
    ASSERT_EQ(platform().open_file(path.c_str(), Access::Read, file), kErrorSuccess);
    for (const Case& c : cases) {
        const std::span<const std::uint8_t> track(bytes.data(), c.size);
        for (const unsigned threads : {1u, 2u, 8u}) {
            BlockReads pass = whole_file_reads(file, c.size, c.block_bytes);
            ASSERT_EQ(read_block_crcs(std::span(&pass, 1), threads).unfinished, 1u);
            const BlockCrcs& table = pass.table;
            const std::string label = std::to_string(c.size) + " bytes in blocks of " +
                                      std::to_string(c.block_bytes) + ", " +
                                      std::to_string(threads) + " threads";
            EXPECT_EQ(table.size, c.size) << label;
            EXPECT_EQ(table.block_bytes, c.block_bytes) << label;
            ASSERT_EQ(table.crcs.size(), c.blocks) << label;
            for (std::size_t i = 0; i < c.blocks; ++i) {
                const std::size_t start = i * c.block_bytes;
                const std::size_t length = std::min(c.block_bytes, c.size - start);
                EXPECT_EQ(table.crcs[i], plain_crc32(track.subspan(start, length)))
                    << label << ", block " << i;
            }
            EXPECT_EQ(joined_crc32(table), plain_crc32(track)) << label;
        }
    }
    EXPECT_EQ(platform().close_handle(file), kErrorSuccess);
}

}  // namespace
}  // namespace talv::test
