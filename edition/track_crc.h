// CRC32 of tracks (zlib's), the figure a translator compares with a known-good dump.
//
// A track is hundreds of megabytes: its CRC is taken in parts on several threads and the parts'
// CRCs joined (crc32_combine), which gives the very value of one pass. A table of the CRC of
// every fixed-size block lets a track built from another be measured again by reading only the
// blocks that were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/mapped_file.h"
#include "common/platform.h"
#include "common/win_error.h"

namespace talv {

// Threads a CRC runs on: the processors this process may use, at most 8 (memory reads
// saturate before that).
[[nodiscard]] unsigned crc_thread_count();

// zlib's crc32 of the bytes, on up to `threads` threads (1: this thread alone).
[[nodiscard]] std::uint32_t track_crc32(std::span<const std::uint8_t> bytes, unsigned threads);
[[nodiscard]] inline std::uint32_t track_crc32(std::span<const std::uint8_t> bytes) {
    return track_crc32(bytes, crc_thread_count());
}

inline constexpr std::size_t kCrcBlockBytes = std::size_t{1} << 20;

// The CRC of each block of a track; every block is block_bytes long but the last, which holds
// what is left (a track of 0 bytes has no block).
struct BlockCrcs {
    std::size_t block_bytes = kCrcBlockBytes;
    std::uint64_t size = 0;
    std::vector<std::uint32_t> crcs;
};

// Every block's CRC in one pass over the bytes. block_bytes must not be 0.
[[nodiscard]] BlockCrcs block_crcs(std::span<const std::uint8_t> bytes,
                                   std::size_t block_bytes = kCrcBlockBytes,
                                   unsigned threads = crc_thread_count());

// The CRC of the whole track the table was taken of, joined from its blocks.
[[nodiscard]] std::uint32_t joined_crc32(const BlockCrcs& table);

// Bytes a run wrote into a track: [offset, offset + length).
struct WrittenRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The CRC of `built`, a track that held `original`'s bytes (the table's) before the ranges
// were written: blocks no range touches keep the original's CRC, the others are read again.
// Bytes past the original's end count as written, and so does a block whose length changed.
[[nodiscard]] std::uint32_t rebuilt_crc32(const BlockCrcs& original,
                                          std::span<const std::uint8_t> built,
                                          std::span<const WrittenRange> written,
                                          unsigned threads = crc_thread_count());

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

// The blocks of `built` (of built_size bytes) that rebuilt_crc32 reads again, in a table that
// holds the original's CRC for the others.
[[nodiscard]] BlockReads rebuilt_reads(const BlockCrcs& original, Handle built,
                                       std::uint64_t built_size,
                                       std::span<const WrittenRange> written);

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

// Reads one pass alone: the pass when it was finished, nullptr when its CRC must come from a
// view instead.
[[nodiscard]] const BlockReads* read_alone(BlockReads& pass);

struct TrackFigures {
    WinError code = kErrorSuccess;  // of the open or the map; the figures are 0 then
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// A track mapped whole for its figures, whose blocks can be read in one read_block_crcs with
// other tracks' (the view stays for where a read fails).
class TrackMeasure {
public:
    // Every block is read.
    TrackMeasure() = default;
    // Only the blocks written since the original's table was taken (rebuilt_crc32); both are
    // kept by reference.
    TrackMeasure(const BlockCrcs& original, std::span<const WrittenRange> written)
        : m_original(&original), m_written(written) {}

    // Opens and maps the track whole: the code of the open or the map.
    [[nodiscard]] WinError open(const char* path);
    // Once open: the blocks to read for its CRC.
    [[nodiscard]] BlockReads reads() const;
    // Its size and CRC: from `finished`, its reads when they were finished, or else the view
    // (which faults as a view does, or gives the very figures).
    [[nodiscard]] TrackFigures figures(const BlockReads* finished) const;

private:
    MappedFile m_track;
    const BlockCrcs* m_original = nullptr;  // none: the track is read whole
    std::span<const WrittenRange> m_written;
};

// Maps a whole track read-only through the platform seam and takes its size and CRC32 (read
// beside the view; from the view where a read fails).
[[nodiscard]] TrackFigures measure_track(const char* path);

// The same for a track built from the one `original` was taken of, where only `written` was
// written since (rebuilt_crc32): the figures a plain measure_track gives.
[[nodiscard]] TrackFigures measure_rebuilt_track(const char* path, const BlockCrcs& original,
                                                 std::span<const WrittenRange> written);

}  // namespace talv
