// The CRC passes that read a file by positional reads on threads: the same CRCs as a pass over
// the bytes in memory, and a read that fails or ends early leaves its pass unfinished, found
// at the same block whatever the threads did, with its code and place.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/run/track_crc.h"
#include "tests/support/crc_tables.h"
#include "tests/support/read_faults.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t KiB = std::size_t{1} << 10;

// A file of random bytes in a folder of its own, open for reading while it lives (unless the
// code under test opens it itself: it is held with no sharing).
struct ReadFile {
    TempDir folder;
    std::string path = (folder.path() / "track.bin").string();
    Bytes bytes;
    Handle file = kNoHandle;

    explicit ReadFile(std::size_t size, bool open = true) : bytes(random_bytes(size, 7)) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (open) {
            EXPECT_EQ(platform().open_file(path.c_str(), Access::Read, file), kErrorSuccess);
        }
    }
    ~ReadFile() {
        if (file != kNoHandle) (void)platform().close_handle(file);
    }
};

// Blocks of 64 KiB, so a small file has many and each thread several.
constexpr std::size_t kBlock = 64 * KiB;
constexpr std::size_t kSize = 40 * kBlock + 1234;  // a short last block

struct FaultCase {
    const char* name;
    ReadFaults::Kind kind;
    std::uint64_t from;
    bool whole;                 // the pass is finished
    std::size_t good_blocks;    // when not: the blocks below this one are right
};

const FaultCase aFaultCases[] = {
    {"ShortReads", ReadFaults::Kind::Short, 0, true, 41},
    {"FailsMidway", ReadFaults::Kind::Fails, 17 * kBlock + 5000, false, 17},
    {"FailsAtABlockStart", ReadFaults::Kind::Fails, 30 * kBlock, false, 30},
    {"FailsInTheLastBlock", ReadFaults::Kind::Fails, kSize - 10, false, 40},
    {"EndsEarly", ReadFaults::Kind::EndsEarly, 9 * kBlock + 1, false, 9},
    {"EndsBeforeTheFirstByte", ReadFaults::Kind::EndsEarly, 0, false, 0},
};

class CrcReadFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CrcReadFaults, FinishOrStopAtTheFirstBadBlock) {
    const FaultCase& c = GetParam();
    const ReadFile track(kSize);
    const BlockCrcs expected = block_table(track.bytes, kBlock);
    for (const unsigned threads : {1u, 3u, 8u}) {
        ReadFaults faults(c.kind, c.from);
        const PlatformOverride use(faults);
        BlockReads pass = whole_file_reads(track.file, kSize, kBlock);
        const BlockReadsDone done = read_block_crcs(std::span(&pass, 1), threads);
        EXPECT_EQ(done.unfinished, c.whole ? 1u : 0u) << threads << " threads";
        if (!c.whole) {
            // Where the first read that failed was, and why: its code, or an early end.
            EXPECT_EQ(done.code, c.kind == ReadFaults::Kind::Fails ? kErrorIoDevice : kErrorHandleEof);
            EXPECT_EQ(done.offset, c.from);
        } else {
            EXPECT_EQ(done.code, kErrorSuccess);
        }
        EXPECT_GT(faults.reads(), 0);
        for (std::size_t i = 0; i < c.good_blocks; ++i) {
            EXPECT_EQ(pass.table.crcs[i], expected.crcs[i]) << "block " << i;
        }
        if (c.whole) {
            EXPECT_EQ(joined_crc32(pass.table), joined_crc32(expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, CrcReadFaults, ::testing::ValuesIn(aFaultCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CrcReads, AFileShorterThanAskedLeavesThePassUnfinished) {
    const ReadFile track(kSize);
    BlockReads pass = whole_file_reads(track.file, kSize + kBlock, kBlock);
    const BlockReadsDone done = read_block_crcs(std::span(&pass, 1), 4);
    EXPECT_EQ(done.unfinished, 0u);
    EXPECT_EQ(done.code, kErrorHandleEof);
    EXPECT_EQ(done.offset, kSize);
}

// Two passes in one: a failure in the second leaves the first whole, and one in the first is
// the one told even when the second fails too.
TEST(CrcReads, TheFirstUnfinishedPassIsTold) {
    const ReadFile first(kSize);
    const ReadFile second(kSize / 2);
    const BlockCrcs expected = block_table(first.bytes, kBlock);
    {
        std::vector<BlockReads> passes{whole_file_reads(first.file, kSize, kBlock),
                                       whole_file_reads(second.file, kSize, kBlock)};
        EXPECT_EQ(read_block_crcs(passes, 6).unfinished, 1u);
        EXPECT_EQ(joined_crc32(passes[0].table), joined_crc32(expected));
    }
    {
        std::vector<BlockReads> passes{whole_file_reads(first.file, kSize + 1, kBlock),
                                       whole_file_reads(second.file, kSize, kBlock)};
        EXPECT_EQ(read_block_crcs(passes, 6).unfinished, 0u);
    }
}

}  // namespace
}  // namespace talv::test
