/*
 * Builds synthetic video streams and MIX files in memory from seeded pseudo-random rows, so equal
 * arguments give equal bytes. Row data is stuffed, then wrapped into a chunk, and chunks are
 * joined into a frame. A video frame carries its own two sizes in front, whereas a MIX frame's
 * sizes go to a separate entry list that is written ahead of the frame data. Chunk headers are
 * big-endian; the size fields around them are little-endian.
 */
#include "video_builder.h"

#include <algorithm>
#include <stdexcept>

namespace talv::standin {

namespace {

// `bytes` must not point into `to`: inserting a vector's own range into itself is undefined.
void append(Bytes& to, std::span<const std::uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void append_le16(Bytes& to, std::size_t value) {
    // Checked before the first push, so a failure leaves no half-written field.
    if (value > 0xFFFF) throw std::length_error("field over 16 bits");
    to.push_back(static_cast<std::uint8_t>(value));
    to.push_back(static_cast<std::uint8_t>(value >> 8));
}

// xorshift32: repeatable filler, never 0 for a non-0 seed.
std::uint32_t next_random(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

Bytes stuff_row_bits(std::span<const std::uint8_t> raw) {
    Bytes out;
    out.reserve(raw.size() + raw.size() / 64);
    for (std::uint8_t b : raw) {
        out.push_back(b);
        if (b == 0xFF) out.push_back(0x00);
    }
    return out;
}

Bytes make_chunk(std::uint16_t type, std::span<const std::uint8_t> data) {
    const std::size_t length = data.size() + 2;
    // The length counts its own two bytes but not the type or the 8 trailing zeros, so data may
    // hold at most 65533 bytes. Three data bytes give length 5 and a 15-byte chunk.
    if (length > 0xFFFF) throw std::length_error("chunk over 16 bits");
    // Sized once and filled in place: inserting after a 4-byte start makes GCC 12 at -O3 warn
    // falsely (-Warray-bounds) about the copy.
    Bytes out(4 + data.size() + 8, 0x00);
    out[0] = static_cast<std::uint8_t>(type >> 8);
    out[1] = static_cast<std::uint8_t>(type);
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

Bytes make_row_data(std::size_t raw_bytes, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    // Xorshift stays at 0 forever once its state is 0.
    if (state == 0) state = 1;
    Bytes raw(raw_bytes);
    for (auto& b : raw) b = static_cast<std::uint8_t>(next_random(state) >> 24);
    // Stuffing comes last, so the result exceeds `raw_bytes` by one for each 0xFF drawn.
    return stuff_row_bits(raw);
}

Chunks make_rows(int count, std::size_t row_bytes, std::uint32_t seed, bool first_row) {
    Chunks rows;
    for (int row = 0; row < count; ++row) {
        const std::uint32_t row_seed = seed * 31u + static_cast<std::uint32_t>(row);
        // Rows differ a little in size, as real rows do.
        const std::size_t size = row_bytes + (row_seed % 7) * (row_bytes / 16 + 1);
        const bool is_first = first_row && row == 0;
        rows.push_back(make_chunk(is_first ? 0xFFFF : 0xFFF8,
                                  make_row_data(size + (is_first ? 130 : 0), row_seed)));
    }
    return rows;
}

Bytes make_video_frame(const Chunks& chunks, std::span<const std::uint8_t> sound) {
    // The picture size covers whole chunks, headers and trailing zeros included.
    std::size_t picture = 0;
    for (const auto& chunk : chunks) picture += chunk.size();
    Bytes out;
    append_le16(out, picture);
    append_le16(out, sound.size());
    for (const auto& chunk : chunks) append(out, chunk);
    append(out, sound);
    return out;
}

void VideoBuilder::add_frame(const Chunks& chunks, std::span<const std::uint8_t> sound) {
    // The frame is complete before it is appended, so an oversized one throws with stream and
    // count unchanged.
    append(m_bytes, make_video_frame(chunks, sound));
    ++m_frames;
}

void VideoBuilder::add_standin_frame(std::size_t row_bytes, std::size_t sound_bytes,
                                     std::uint32_t seed) {
    Bytes sound(sound_bytes);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        sound[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    add_frame(make_rows(13, row_bytes, seed, true), sound);
}

// Leaves the frame count as it was.
void VideoBuilder::add_raw(std::span<const std::uint8_t> bytes) { append(m_bytes, bytes); }

void MixBuilder::add_frame(const Chunks& chunks, std::span<const std::uint8_t> skip1,
                           std::span<const std::uint8_t> skip2) {
    Bytes frame;
    for (const auto& chunk : chunks) append(frame, chunk);
    // Taken before the skipped sections join the same buffer.
    const std::size_t picture = frame.size();
    append(frame, skip1);
    append(frame, skip2);
    // Tested before any push, keeping entries and frames in step when it throws.
    if (picture > 0xFFFF || skip1.size() > 0xFFFF || skip2.size() > 0xFFFF) {
        throw std::length_error("MIX section over 16 bits");
    }
    m_entries.push_back({static_cast<std::uint16_t>(picture), 3});
    m_entries.push_back({static_cast<std::uint16_t>(skip1.size()), 1});
    m_entries.push_back({static_cast<std::uint16_t>(skip2.size()), 2});
    m_frames.push_back(std::move(frame));
}

void MixBuilder::add_standin_frame(std::size_t row_bytes, std::uint32_t seed) {
    const Bytes skip1(16, static_cast<std::uint8_t>(seed));
    const Bytes skip2(8, static_cast<std::uint8_t>(seed + 1));
    add_frame(make_rows(m_chunks_per_frame, row_bytes, seed, true), skip1, skip2);
}

// Adds no frame data, so a nonzero size claims bytes that the frames do not supply.
void MixBuilder::add_entry(std::uint16_t size, std::uint16_t type) {
    m_entries.push_back({size, type});
}

Bytes MixBuilder::bytes() const {
    Bytes out(52, 0x00);
    const char tag[] = "talv-mix stand-in";  // invented; the remixer reads only byte 37
    // Stops before the terminating NUL; the 17 characters stay clear of byte 37.
    for (std::size_t i = 0; i + 1 < sizeof tag; ++i) out[i] = static_cast<std::uint8_t>(tag[i]);
    out[37] = m_chunks_per_frame;
    for (const Entry& entry : m_entries) {
        append_le16(out, entry.size);
        append_le16(out, entry.type);
    }
    append_le16(out, 0);
    append_le16(out, 5);
    // Rounds up to a multiple of 2048: one frame gives 52 + 12 + 4 = 68 bytes, padded to 2048. An
    // exact multiple gains nothing, and the frames that follow are not padded.
    out.resize((out.size() + 2047) / 2048 * 2048, 0x00);
    for (const auto& frame : m_frames) append(out, frame);
    return out;
}

}  // namespace talv::standin
