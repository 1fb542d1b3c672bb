// The threaded and block-wise track CRCs against one plain zlib pass over the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/track_crc.h"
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
    EXPECT_LE(crc_thread_count(), 8u);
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

// Sizes around the smallest share a thread gets (256 KiB) and odd ones, on 1 to 64 threads.
TEST(TrackCrcThreads, EqualsOnePlainPass) {
    const Bytes bytes = random_bytes(9 * MiB + 13, 19);
    const std::size_t sizes[] = {0,           1,           2,       3,       1023,
                                 256 * KiB - 1, 256 * KiB, 256 * KiB + 1, MiB,  MiB + 1,
                                 3 * MiB + 7, 9 * MiB + 13};
    for (const std::size_t size : sizes) {
        const std::span<const std::uint8_t> part(bytes.data(), size);
        const std::uint32_t expected = plain_crc32(part);
        for (const unsigned threads : {0u, 1u, 2u, 3u, 8u, 64u}) {
            EXPECT_EQ(track_crc32(part, threads), expected) << size << " bytes, " << threads
                                                             << " threads";
        }
        EXPECT_EQ(track_crc32(part), expected) << size << " bytes, the machine's threads";
    }
}

// The vector CRC (ISA-L where the build found it) folds 16 to 256 bytes at a time from any
// start: every start within a cache line, and lengths around each fold width.
TEST(TrackCrcThreads, EqualsOnePlainPassFromEveryStart) {
    const Bytes bytes = random_bytes(4 * KiB, 23);
    for (std::size_t start = 0; start < 64; ++start) {
        for (std::size_t length = 0; length <= 1100; length += length < 300 ? 1 : 97) {
            const std::span<const std::uint8_t> part(bytes.data() + start, length);
            ASSERT_EQ(track_crc32(part, 1), plain_crc32(part)) << start << " + " << length;
        }
    }
}

// Each block's CRC is that block's own, the last holds what is left, and joined they give the
// whole track's CRC.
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
    for (const Case& c : cases) {
        const std::span<const std::uint8_t> track(bytes.data(), c.size);
        for (const unsigned threads : {1u, 2u, 8u}) {
            const BlockCrcs table = block_crcs(track, c.block_bytes, threads);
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
}

// A track built over a copy of the original: the ranges are written with new bytes (clamped to
// the built size) and the built track's CRC from the original's table must be a plain read's.
struct RebuildCase {
    const char* name;
    std::size_t original_size;
    std::size_t built_size;
    std::size_t block_bytes;
    std::vector<WrittenRange> ranges;
};

// clang-format off
const RebuildCase aRebuildCases[] = {
    {"nothing written",             4 * MiB,       4 * MiB,       MiB,  {}},
    {"inside one block",            4 * MiB,       4 * MiB,       MiB,  {{MiB + 10, 100}}},
    {"one byte at a block's start", 4 * MiB,       4 * MiB,       MiB,  {{2 * MiB, 1}}},
    {"across a block edge",         4 * MiB,       4 * MiB,       MiB,  {{MiB - 5, 10}}},
    {"across three blocks",         4 * MiB,       4 * MiB,       MiB,  {{MiB - 1, 2 * MiB + 2}}},
    {"the last byte",               4 * MiB + 9,   4 * MiB + 9,   MiB,  {{4 * MiB + 8, 1}}},
    {"the whole track",             3 * MiB + 1,   3 * MiB + 1,   MiB,  {{0, 3 * MiB + 1}}},
    {"grown, tail not listed",      3 * MiB + 100, 5 * MiB + 3,   MiB,  {{10, 10}}},
    {"grown from a block edge",     3 * MiB,       3 * MiB + 1,   MiB,  {}},
    {"grown, write across the end", 3 * MiB + 100, 4 * MiB,       MiB,  {{3 * MiB + 50, 200}}},
    {"grown from nothing",          0,             MiB + 1,       MiB,  {}},
    {"shrunk inside a block",       3 * MiB + 100, 2 * MiB + 7,   MiB,  {}},
    {"shrunk to a block edge",      3 * MiB + 100, 2 * MiB,       MiB,  {{0, 1}}},
    {"range past the built end",    2 * MiB,       2 * MiB,       MiB,  {{2 * MiB - 3, 1000}, {3 * MiB, 5}}},
    {"empty ranges",                2 * MiB,       2 * MiB,       MiB,  {{MiB, 0}, {0, 0}}},
    {"overlapping ranges",          2 * MiB,       2 * MiB,       MiB,  {{100, 5000}, {200, 10}}},
    {"odd blocks",                  100003,        100003 + 999,  4093, {{4092, 2}, {50000, 9000}}},
};
// clang-format on

Bytes rebuilt(const Bytes& original, const RebuildCase& c, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes built = original;
    built.resize(c.built_size);
    for (std::size_t i = original.size(); i < built.size(); ++i) {
        built[i] = static_cast<std::uint8_t>(random());
    }
    for (const WrittenRange& range : c.ranges) {
        const std::uint64_t end = std::min<std::uint64_t>(range.offset + range.length, built.size());
        for (std::uint64_t i = range.offset; i < end; ++i) {
            built[i] = static_cast<std::uint8_t>(built[i] ^ (1 + random() % 255));  // never the same
        }
    }
    return built;
}

TEST(BlockCrcTable, RebuiltTrackEqualsAPlainRead) {
    std::uint32_t seed = 41;
    for (const RebuildCase& c : aRebuildCases) {
        const Bytes original = random_bytes(c.original_size, ++seed);
        const BlockCrcs table = block_crcs(original, c.block_bytes, 2);
        const Bytes built = rebuilt(original, c, ++seed);
        for (const unsigned threads : {1u, 2u, 8u}) {
            EXPECT_EQ(rebuilt_crc32(table, built, c.ranges, threads), plain_crc32(built))
                << c.name << ", " << threads << " threads";
        }
    }
}

// Seeded random writes anywhere, crossing edges and past the original's end.
TEST(BlockCrcTable, RebuiltAfterRandomWritesEqualsAPlainRead) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const std::size_t block_bytes = seed % 3 == 0 ? 4096 + seed : 64 * KiB;
        const std::size_t original_size = 20 * block_bytes + random() % block_bytes;
        RebuildCase c{"random", original_size,
                      original_size + (seed % 2 == 0 ? random() % (3 * block_bytes) : 0),
                      block_bytes,
                      {}};
        for (int i = 0; i < 1 + static_cast<int>(seed % 7); ++i) {
            c.ranges.push_back({random() % (c.built_size + 10), random() % (2 * block_bytes)});
        }
        const Bytes original = random_bytes(c.original_size, seed * 7);
        const Bytes built = rebuilt(original, c, seed * 13);
        EXPECT_EQ(rebuilt_crc32(block_crcs(original, block_bytes, 3), built, c.ranges),
                  plain_crc32(built))
            << "seed " << seed;
    }
}

// Blocks no range touches are taken from the table, not read: a write the list leaves out
// does not show (which is why a run must list every range it writes).
TEST(BlockCrcTable, UnlistedBlocksAreNotReadAgain) {
    const Bytes original = random_bytes(4 * MiB, 5);
    const BlockCrcs table = block_crcs(original, MiB, 2);
    Bytes built = original;
    built[MiB + 3] ^= 0xFF;       // listed
    built[3 * MiB + 7] ^= 0xFF;   // not listed
    const WrittenRange listed[] = {{MiB + 3, 1}};
    Bytes without_unlisted = built;
    without_unlisted[3 * MiB + 7] = original[3 * MiB + 7];
    EXPECT_EQ(rebuilt_crc32(table, built, listed), plain_crc32(without_unlisted));
    EXPECT_NE(rebuilt_crc32(table, built, listed), plain_crc32(built));
}

}  // namespace
}  // namespace talv::test
