// The EDC's bulk by carry-less multiplication: 16-byte blocks folded into one, 64 bytes a step,
// for the byte-wise code to finish. The constants are powers of x modulo the EDC's polynomial,
// worked out at compile time from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace talv {

inline constexpr std::size_t kEdcFoldBlock = 16;

// Bytes whose EDC (from zero) is that of the first `consumed` bytes folded: the EDC of `block`
// followed by the bytes past `consumed` is the EDC of them all.
struct EdcFolded {
    std::array<std::uint8_t, kEdcFoldBlock> block{};
    std::size_t consumed = 0;
};

// The fold of bytes (at least kEdcFoldBlock of them); false, and nothing done, where the
// processor or the build has no carry-less multiply.
[[nodiscard]] bool edc_fold(std::span<const std::uint8_t> bytes, EdcFolded& folded);

}  // namespace talv
