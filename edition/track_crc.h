// CRC32 of tracks (zlib's), the figure a translator compares with a known-good dump.
#pragma once

#include <cstdint>
#include <span>

#include "common/win_error.h"

namespace talv {

[[nodiscard]] std::uint32_t track_crc32(std::span<const std::uint8_t> bytes);

struct TrackFigures {
    WinError code = kErrorSuccess;  // of the open or the map; the figures are 0 then
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Maps a whole track read-only through the platform seam and takes its size and CRC32.
[[nodiscard]] TrackFigures measure_track(const char* path);

}  // namespace talv
