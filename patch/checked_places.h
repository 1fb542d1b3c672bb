// Every place of the original track that talv-patch compares before it writes, in ISO
// offsets, as its steps' own tables give them: what talv-edition's first step looks at.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace talv {

// Bytes from one ISO offset; only the bits of mask count (a jal's displacement, not its
// opcode).
struct PatchPlaceBytes {
    std::uint32_t iso = 0;
    std::vector<std::uint8_t> expected;  // 1 to 4 bytes
    std::vector<std::uint8_t> mask;      // one for each expected byte
};

struct PatchCheckedPlace {
    PatchPlaceBytes bytes;
    std::optional<PatchPlaceBytes> either;  // the place also passes when this holds (video fix)
    // What a default run leaves at bytes.iso, where the patch engine itself writes it.
    std::optional<std::array<std::uint8_t, 4>> patched;
    // False for a handler record whose handler writes without comparing its check bytes: the
    // bytes still tell the game's original.
    bool compared = true;
};

// In the order the run compares them, each as often as a step compares it.
[[nodiscard]] std::vector<PatchCheckedPlace> patch_checked_places();

}  // namespace talv
