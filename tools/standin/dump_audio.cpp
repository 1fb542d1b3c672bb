#include "dump_audio.h"

#include "common/byte_order.h"

namespace talv::standin {

std::array<std::int16_t, 2> tone_sample(unsigned track, std::uint32_t sample) {
    // A rising ramp on the left, a falling one of another length on the right, both set apart
    // by the track's number.
    const auto left = static_cast<std::int32_t>(sample % 200) * 300 - 30000;
    const auto right =
        static_cast<std::int32_t>(track) * 1000 - static_cast<std::int32_t>(sample % 150) * 200;
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(right)};
}

void write_tone_sector(unsigned track, std::uint32_t sector,
                       std::span<std::uint8_t, kRawSectorBytes> out) {
    for (std::uint32_t i = 0; i < kSamplesPerSector; ++i) {
        const auto sample = tone_sample(track, sector * kSamplesPerSector + i);
        put_le16(out.data() + i * 4, static_cast<std::uint16_t>(sample[0]));
        put_le16(out.data() + i * 4 + 2, static_cast<std::uint16_t>(sample[1]));
    }
}

}  // namespace talv::standin
