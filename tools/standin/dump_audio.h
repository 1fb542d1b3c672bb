// The stand-in's invented audio: 16-bit stereo PCM, little-endian, 588 samples a sector. Each
// audio track holds plain ramps of its own so a misplaced sector shows; gaps hold silence.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "disc/sector_codec.h"

namespace talv::standin {

inline constexpr std::uint32_t kSamplesPerSector = kRawSectorBytes / 4;

// Left and right of sample `sample` of track `track`'s tone.
[[nodiscard]] std::array<std::int16_t, 2> tone_sample(unsigned track, std::uint32_t sample);

// Sector `sector` of the track's tone.
void write_tone_sector(unsigned track, std::uint32_t sector,
                       std::span<std::uint8_t, kRawSectorBytes> out);

}  // namespace talv::standin
