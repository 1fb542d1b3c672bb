// CRC32 of tracks (zlib's), the figure a translator compares with a known-good dump.
//
// A track is hundreds of megabytes: it is read by positional reads on several threads, block by
// block, and the blocks' CRCs joined (crc32_combine), which gives the very value of one pass. The
// table of every block's CRC also tells which blocks of a track built from another still hold
// its bytes. A read that fails comes back as its code, never as a fault.
#pragma once

#include "common/crc32.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/platform.h"
#include "common/win_error.h"

namespace talv {

// Threads a CRC runs on: the processors this process may use, at most 3 (more go no faster,
// and cost CPU time).
[[nodiscard]] unsigned crc_thread_count();

inline constexpr std::size_t kCrcBlockBytes = std::size_t{1} << 20;

// The CRC of each block of a track; every block is block_bytes long but the last, which holds
// what is left (a track of 0 bytes has no block).
struct BlockCrcs {
    std::size_t block_bytes = kCrcBlockBytes;
    std::uint64_t size = 0;
    std::vector<std::uint32_t> crcs;
};

// The CRC of the whole track the table was taken of, joined from its blocks.
[[nodiscard]] std::uint32_t joined_crc32(const BlockCrcs& table);

// Bytes a run wrote into a track: [offset, offset + length).
struct WrittenRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Blocks of one file to read for their CRCs: table.crcs[i] for every i in blocks, the other
// entries kept as they are.
struct BlockReads {
    Handle file = kNoHandle;
    BlockCrcs table;
    std::vector<std::size_t> blocks;
};

// Every block of the file's first `size` bytes.
[[nodiscard]] BlockReads whole_file_reads(Handle file, std::uint64_t size,
                                          std::size_t block_bytes = kCrcBlockBytes);

// How a read_block_crcs went: the first pass that a failed read or an early end of its file
// left unfinished (passes.size() when none did), why, and where in that pass's file.
struct BlockReadsDone {
    std::size_t unfinished = 0;
    // The failed read's code; kErrorHandleEof for an early end, kErrorCancelled for Ctrl-C.
    WinError code = kErrorSuccess;
    std::uint64_t offset = 0;
};

// Reads the listed blocks of every pass by Platform::read_at, shared out on up to `threads`
// threads with one small buffer each, and puts their CRCs into the tables. The passes before
// the unfinished one are whole; it and those after it may not be.
[[nodiscard]] BlockReadsDone read_block_crcs(std::span<BlockReads> passes,
                                             unsigned threads = crc_thread_count());

}  // namespace talv
