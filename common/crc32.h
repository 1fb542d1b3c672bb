// CRC-32 as zlib and gzip compute it (the figure dump databases list and translators compare),
// with ISA-L's several times faster code where it is found. A library of its own beside
// talv_common: talv-patch and talv-mix use the standard library only, and never this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace talv {

// The CRC of the bytes, in one pass on this thread.
[[nodiscard]] std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);

// The CRC of bytes that follow those whose CRC is crc.
[[nodiscard]] std::uint32_t crc32_continued(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// zlib counts bytes in uInt and joins lengths in z_off_t, both 32 bits wide on Windows.
inline constexpr std::size_t kCrc32MaxJoinedBytes = std::size_t{1} << 30;

// The CRC of A then B, from the CRC of A, the CRC of B and B's length (at most
// kCrc32MaxJoinedBytes).
[[nodiscard]] std::uint32_t crc32_joined(std::uint32_t first, std::uint32_t second,
                                         std::size_t second_bytes);

}  // namespace talv
