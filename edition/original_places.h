// The places of the original track that the patch run and the remix compare before they write,
// taken from their own tables, so step 1 can look at all of them at once instead of stopping
// at the first, as the programs do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace talv {

// Bytes at one ISO offset; a check compares only the bits of mask (a jal's target, not its
// opcode).
struct PlaceBytes {
    std::uint32_t iso = 0;
    std::uint8_t count = 0;  // 1 to 4
    std::array<std::uint8_t, 4> expected{};
    std::array<std::uint8_t, 4> mask{0xFF, 0xFF, 0xFF, 0xFF};
};

struct CheckedPlace {
    PlaceBytes bytes;
    std::optional<PlaceBytes> either;  // the place also passes when this holds (video fix)
    // What a default talv-patch run leaves at bytes.iso, where the patch engine writes it.
    std::optional<std::array<std::uint8_t, 4>> patched;
};

// Every checked place, in ISO order, each once.
[[nodiscard]] std::span<const CheckedPlace> checked_places();

// How a track's places compare, with the figures that tell the likely cause.
struct PlaceComparison {
    int checked = 0;
    int differ = 0;
    std::uint32_t first_differing = 0;  // ISO offset
    int could_show_shift = 0;  // differing places that lie 8 bytes or more into a sector
    int shifted = 0;           // of those, the ones whose bytes sit 8 bytes earlier
    int could_show_patch = 0;  // differing places where talv-patch writes known bytes
    int patched = 0;           // of those, the ones that hold them
};

// Compares the track's bytes (from ISO offset 0) with every place; a place past the end
// differs.
[[nodiscard]] PlaceComparison compare_places(std::span<const std::uint8_t> track);

}  // namespace talv
