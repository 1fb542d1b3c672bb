// Byte layouts of picture chunks, video streams and MIX files, and the readers of their fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"
#include "common/track_units.h"

namespace talv {

// Picture chunk: type (BE16), length L (BE16, counts itself and the row data), row data,
// eight 0x00 bytes. A chunk takes L + 10 bytes.
inline constexpr std::uint16_t kChunkTypeFirstRow = 0xFFFF;  // row 0: 1033 frame bits, then the row
inline constexpr std::uint16_t kChunkTypeOtherRow = 0xFFF8;
inline constexpr std::size_t kChunkHeaderSize = 4;
inline constexpr std::size_t kChunkTrailerSize = 8;
inline constexpr std::size_t kChunkOverhead = 10;    // L + 10 bytes in all
inline constexpr std::size_t kFrameBitsBytes = 129;  // whole bytes of the 1033 frame bits
inline constexpr std::uint16_t kMinFirstRowLength = 2 + kFrameBitsBytes + 1;  // room for 1033 bits

// Video stream frame: P (LE16), S (LE16), P bytes of picture (13 chunks), S bytes of sound.
inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr int kRowsPerFrame = 13;
inline constexpr std::size_t kMaxPictureSize = 0xFFFF;  // what P can describe

// MIX file: byte 37 holds the chunks per frame, the section list starts at 52, frame data at
// the next sector.
inline constexpr int kMaxChunksPerFrame = 16;
inline constexpr std::size_t kMixChunkCountOffset = 37;
inline constexpr std::size_t kMixSectionListOffset = 52;
inline constexpr std::size_t kMixSectionEntrySize = 4;   // size (LE16), type (LE16)
inline constexpr std::size_t kMixFrameEntriesSize = 12;  // three entries per frame
inline constexpr std::uint16_t kSectionPicture = 3;
inline constexpr std::uint16_t kSectionSkipFirst = 1;
inline constexpr std::uint16_t kSectionSkipSecond = 2;
inline constexpr std::uint16_t kSectionListEnd = 5;

// One frame's chunk pointers, as the walk leaves them.
using ChunkPointers = std::array<const std::uint8_t*, kMaxChunksPerFrame>;

inline std::uint16_t chunk_type(const std::uint8_t* chunk) { return get_be16(chunk); }
inline std::uint16_t chunk_length(const std::uint8_t* chunk) { return get_be16(chunk + 2); }
// Bytes the chunk takes, trailer included.
inline std::size_t chunk_size(const std::uint8_t* chunk) {
    return chunk_length(chunk) + kChunkOverhead;
}

}  // namespace talv
