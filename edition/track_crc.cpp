#include "track_crc.h"

#include <zlib.h>

#include <algorithm>

#include "common/mapped_file.h"

namespace talv {

std::uint32_t track_crc32(std::span<const std::uint8_t> bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        // zlib counts in uInt, which is 32 bits wide.
        const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = ::crc32(crc, bytes.data(), static_cast<uInt>(part));
        bytes = bytes.subspan(part);
    }
    return static_cast<std::uint32_t>(crc);
}

TrackFigures measure_track(const char* path) {
    MappedFile track;
    const MappedFile::Opened opened = track.open(path);
    if (opened.failed != MappedFile::Step::None) {
        return {opened.code != kErrorSuccess ? opened.code : kErrorFileInvalid, 0, 0};
    }
    return {kErrorSuccess, track.bytes().size(), track_crc32(track.bytes())};
}

}  // namespace talv
