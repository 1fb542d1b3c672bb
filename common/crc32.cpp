/*
 * Runs a CRC-32 over a span part by part, each result seeding the next, through ISA-L or zlib;
 * joining two finished CRCs needs only their values and a length, not the bytes.
 */
#include "common/crc32.h"

#include <zlib.h>
#if defined(TALV_HAVE_ISAL)
#include <isa-l/crc.h>
#endif

#include <algorithm>

namespace talv {

namespace {

constexpr std::size_t kMaxPartBytes = kCrc32MaxJoinedBytes;

}  // namespace

std::uint32_t crc32_continued(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    uLong value = crc;
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), kMaxPartBytes);
#if defined(TALV_HAVE_ISAL)
        // The reflected CRC-32 of gzip and zlib, continued from crc as zlib's crc32 does.
        value = ::crc32_gzip_refl(static_cast<std::uint32_t>(value), bytes.data(),
                                  static_cast<std::uint64_t>(part));
#else
        value = ::crc32(value, bytes.data(), static_cast<uInt>(part));
#endif
        bytes = bytes.subspan(part);
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    return crc32_continued(static_cast<std::uint32_t>(::crc32(0L, Z_NULL, 0)), bytes);
}

// The length is neither checked nor split here, so the caller must keep to the limit.
std::uint32_t crc32_joined(std::uint32_t first, std::uint32_t second, std::size_t second_bytes) {
    return static_cast<std::uint32_t>(
        ::crc32_combine(first, second, static_cast<z_off_t>(second_bytes)));
}

}  // namespace talv
