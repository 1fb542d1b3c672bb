// What a merged frame must hold, stated bit by bit and row by row, independently of the
// merger's word-at-a-time code.
#pragma once

#include <cstdint>
#include <vector>

#include "common/byte_order.h"
#include "tools/standin/video_builder.h"

namespace talv::test {

using standin::Bytes;
using standin::Chunks;

inline std::uint16_t model_be16(const Bytes& b, std::size_t at) {
    return get_be16(b.data() + at);
}

// Track row 0's first 129 data bytes as they are, then one bit stream: the top bit of its
// 130th data byte and every bit of the second row's L counted bytes (destuffed), packed MSB
// first, restuffed; padded to an even count after the type; trailer.
inline Bytes model_merged_row(const Bytes& first, const Bytes& second) {
    // Copied whole, then the type set (the length follows below): inserting after a 4-byte
    // start makes GCC 12 at -O3 warn falsely (-Warray-bounds).
    Bytes out(first.begin(), first.begin() + 4 + 129);
    out[0] = 0xFF;
    out[1] = 0xFF;
    std::vector<bool> bits{(first[4 + 129] & 0x80) != 0};
    const std::size_t length = model_be16(second, 2);
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t b = second[4 + k];
        for (int bit = 7; bit >= 0; --bit) bits.push_back(((b >> bit) & 1) != 0);
        if (b == 0xFF) ++k;
    }
    while (bits.size() % 8 != 0) bits.push_back(false);
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (int j = 0; j < 8; ++j) byte = static_cast<std::uint8_t>(byte << 1 | bits[i + j]);
        out.push_back(byte);
        if (byte == 0xFF) out.push_back(0x00);
    }
    if ((out.size() - 2) % 2 != 0) out.push_back(0x00);
    const std::size_t field = out.size() - 2;
    out[2] = static_cast<std::uint8_t>(field >> 8);
    out[3] = static_cast<std::uint8_t>(field);
    out.insert(out.end(), 8, 0x00);
    return out;
}

// The subtitle-row rule: length fields adding up to 140 in 16 bits give B twice.
inline void model_subtitle_rows(Bytes& out, const Bytes& a, const Bytes& b) {
    const bool twice = static_cast<std::uint16_t>(model_be16(a, 2) + model_be16(b, 2)) == 140;
    const Bytes& head = twice ? b : a;
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), b.begin(), b.end());
}

enum class Mode { m0, m1, m2 };

inline Bytes model_frame(Mode mode, const Chunks& track, const Bytes& sound, const Chunks& mix1,
                         const Chunks& mix2) {
    Bytes rows;
    auto append = [&rows](const Bytes& chunk) { rows.insert(rows.end(), chunk.begin(), chunk.end()); };
    switch (mode) {
    case Mode::m1:
        append(model_merged_row(track[0], track[1]));
        for (int i = 2; i <= 11; ++i) append(track[i]);
        model_subtitle_rows(rows, mix1[0], mix1[1]);
        break;
    case Mode::m2:
        for (int i = 0; i <= 10; ++i) append(mix1[i]);
        model_subtitle_rows(rows, mix2[0], mix2[1]);
        break;
    case Mode::m0:
        for (int i = 0; i <= 12; ++i) append(mix1[i]);
        break;
    }
    Bytes frame;
    frame.reserve(4 + rows.size() + sound.size());
    for (std::size_t field : {rows.size(), sound.size()}) {  // P and S, little-endian
        frame.push_back(static_cast<std::uint8_t>(field));
        frame.push_back(static_cast<std::uint8_t>(field >> 8));
    }
    frame.insert(frame.end(), rows.begin(), rows.end());
    frame.insert(frame.end(), sound.begin(), sound.end());
    return frame;
}

}  // namespace talv::test
