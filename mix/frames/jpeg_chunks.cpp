/*
 * Follows a frame's picture as a chain in which each chunk's size gives the start of the next, and
 * accepts it only if the chain lands exactly on the expected end. Pointers are stored on the way,
 * so after a failure the array may be partly filled.
 */
#include "mix/frames/jpeg_chunks.h"

#include <cstddef>
#include <cstring>

#include "common/output.h"

namespace talv {

const std::uint8_t* walk_jpeg_chunks(const std::uint8_t* first, int count,
                                     const std::uint8_t* expected_end,
                                     const std::uint8_t* data_end, ChunkPointers& chunks) {
    if (count < 0 || count > kMaxChunksPerFrame) {
        out_printf("Unexpected JPEG chunk count %d!\n", count);
        return nullptr;
    }
    const std::uint8_t* chunk = first;
    for (int i = 0; i < count; ++i) {
        chunks[static_cast<std::size_t>(i)] = chunk;
        const std::size_t left = static_cast<std::size_t>(data_end - chunk);
        // The type and length fields may be read only once a whole header is known to fit.
        if (left < kChunkHeaderSize) {
            out_printf("JPEG chunk runs past the end of the data!\n");
            return nullptr;
        }
        const std::uint16_t type = chunk_type(chunk);
        if (type != kChunkTypeFirstRow && type != kChunkTypeOtherRow) {
            out_printf("Unexpected JPEG chunk type 0x%04x!\n", type);
            return nullptr;
        }
        const std::size_t size = chunk_size(chunk);
        // Must come before the trailer is read and the pointer advanced; it keeps `chunk` at or
        // before `data_end`, so `left` cannot wrap on the next round.
        if (left < size) {
            out_printf("JPEG chunk runs past the end of the data!\n");
            return nullptr;
        }
        std::uint64_t trailer;  // all eight bytes at once: which one is not 0 does not matter
        static_assert(sizeof trailer == kChunkTrailerSize);
        std::memcpy(&trailer, chunk + size - kChunkTrailerSize, sizeof trailer);
        if (trailer != 0) {
            out_printf("Unexpected data at end of JPEG chunk!\n");
            return nullptr;
        }
        chunk += size;
    }
    // Also catches a chunk that crossed `expected_end` while staying within `data_end`. A count of
    // 0 passes only if `first` is already the expected end.
    if (chunk != expected_end) {
        out_printf("Size of JPEG data does not match the frame's header!\n");
        return nullptr;
    }
    return chunk;
}

}  // namespace talv
