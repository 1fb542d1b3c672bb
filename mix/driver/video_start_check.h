// The one compare the remix makes before it writes a video: that the original's bytes at the
// video's place start like a frame. A test sets g_pVideoCheckObserver to see every compare.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace talv {

// Row 0's chunk type, 0xFFFF, after the frame's P and S sizes.
inline constexpr std::uint32_t kVideoStartCheckAt = 4;
inline constexpr std::array<std::uint8_t, 2> aVideoStartCheck = {0xFF, 0xFF};

// True when view, whose first byte is ISO offset view_iso, holds aVideoStartCheck at
// kVideoStartCheckAt; false when it is too short to.
[[nodiscard]] bool starts_like_a_video(std::span<const std::uint8_t> view, std::uint32_t view_iso);

// One compare as the observer saw it: where, and the bytes it wanted.
struct ObservedVideoCheck {
    std::uint32_t iso = 0;
    std::vector<std::uint8_t> expected;
};

// Test-only: every compare made while it is set.
struct VideoCheckObserver {
    std::vector<ObservedVideoCheck> checks;
};

// Null outside tests.
extern VideoCheckObserver* g_pVideoCheckObserver;

}  // namespace talv
