// Bytes the benchmarks work on: a fixed pseudo-random stream, the same in every run, so no
// compressor or zero-page shortcut flatters a figure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talv::bench {

inline std::vector<std::uint8_t> pseudo_random_bytes(std::size_t size) {
    std::vector<std::uint8_t> made(size);
    std::uint32_t state = 0x9E3779B9u;
    for (auto& b : made) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return made;
}

}  // namespace talv::bench
