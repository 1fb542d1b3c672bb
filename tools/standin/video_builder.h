// Builders of invented video streams and MIX files: valid by default, so tests and the stand-in
// disc can start from a good frame and break exactly one field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace talv::standin {

using Bytes = std::vector<std::uint8_t>;
using Chunks = std::vector<Bytes>;  // one picture chunk per entry, trailer included

// Row data as stored: a 0x00 after every 0xFF.
Bytes stuff_row_bits(std::span<const std::uint8_t> raw);

// A picture chunk around stored row data: type (BE), length = data + 2 (BE), data, 8 zeros.
Bytes make_chunk(std::uint16_t type, std::span<const std::uint8_t> data);

// `raw_bytes` bytes of a repeatable pattern for `seed` (0xFF now and then), stuffed.
Bytes make_row_data(std::size_t raw_bytes, std::uint32_t seed);

// `count` chunks of about `row_bytes` raw bytes each. With `first_row`, chunk 0 has type 0xFFFF
// and 130 more bytes (the frame bits); every other chunk has type 0xFFF8.
Chunks make_rows(int count, std::size_t row_bytes, std::uint32_t seed, bool first_row);

// A video frame: P, S (LE16), the chunks one after the other, the sound.
Bytes make_video_frame(const Chunks& chunks, std::span<const std::uint8_t> sound);

// A video stream, frame after frame.
class VideoBuilder {
public:
    void add_frame(const Chunks& chunks, std::span<const std::uint8_t> sound);
    // 13 rows of about `row_bytes` each and `sound_bytes` of invented sound.
    void add_standin_frame(std::size_t row_bytes, std::size_t sound_bytes, std::uint32_t seed);
    void add_raw(std::span<const std::uint8_t> bytes);  // anything, for broken streams
    const Bytes& bytes() const { return m_bytes; }
    int frames() const { return m_frames; }

private:
    Bytes m_bytes;
    int m_frames = 0;
};

// A MIX file: header with C at byte 37, section list (3, 1, 2 per frame, then 5), frame data
// from the next sector boundary.
class MixBuilder {
public:
    explicit MixBuilder(std::uint8_t chunks_per_frame) : m_chunks_per_frame(chunks_per_frame) {}
    void add_frame(const Chunks& chunks, std::span<const std::uint8_t> skip1 = {},
                   std::span<const std::uint8_t> skip2 = {});
    // C rows of about `row_bytes` each, row 0 of type 0xFFFF, small skipped sections.
    void add_standin_frame(std::size_t row_bytes, std::uint32_t seed);
    // An extra section entry before the next frame's three (for broken lists).
    void add_entry(std::uint16_t size, std::uint16_t type);
    Bytes bytes() const;
    int frames() const { return static_cast<int>(m_frames.size()); }

private:
    struct Entry {
        std::uint16_t size;
        std::uint16_t type;
    };
    std::uint8_t m_chunks_per_frame;
    std::vector<Entry> m_entries;
    std::vector<Bytes> m_frames;  // picture, type-1 and type-2 sections, back to back
};

}  // namespace talv::standin
