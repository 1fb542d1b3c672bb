// A window over two buffers for calling the hook steps directly: index first..first+size of the
// views, the original 0 (plus what a test plants), the hackable 0xEE so every write shows.
#pragma once

#include <cstdint>
#include <vector>

#include "common/track_pair.h"

namespace talv::test {

using Bytes = std::vector<std::uint8_t>;

struct HookWindow {
    HookWindow(std::int64_t first_index, std::size_t size)
        : first(first_index), original(size, 0), hackable(size, 0xEE) {}
    WindowPtrs ptrs() { return {original.data(), hackable.data(), first, original.size()}; }
    void plant(std::int64_t index, const Bytes& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) original[at(index) + i] = bytes[i];
    }
    // Deterministic, non-zero-heavy filler so copies from the original show.
    void pattern(std::int64_t index, std::size_t count, std::uint8_t seed) {
        for (std::size_t i = 0; i < count; ++i) {
            original[at(index) + i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
        }
    }
    Bytes hack(std::int64_t index, std::size_t n) const {
        return {hackable.begin() + static_cast<std::ptrdiff_t>(at(index)),
                hackable.begin() + static_cast<std::ptrdiff_t>(at(index) + n)};
    }
    Bytes orig(std::int64_t index, std::size_t n) const {
        return {original.begin() + static_cast<std::ptrdiff_t>(at(index)),
                original.begin() + static_cast<std::ptrdiff_t>(at(index) + n)};
    }
    std::size_t at(std::int64_t index) const {
        return static_cast<std::size_t>(index - first);
    }
    bool hack_all(std::int64_t index, std::size_t n, std::uint8_t value) const {
        for (std::size_t i = 0; i < n; ++i) {
            if (hackable[at(index) + i] != value) return false;
        }
        return true;
    }

    std::int64_t first;
    Bytes original;
    Bytes hackable;
};

inline Bytes filled(std::size_t n, std::uint8_t seed) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 8));
    return bytes;
}

}  // namespace talv::test
