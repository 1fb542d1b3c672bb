// Sizes of the frames of the video last merged, for the statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace talv {

extern std::int32_t g_nFrameSizes;                    // entries of g_pFrameSizes
extern std::unique_ptr<std::uint32_t[]> g_pFrameSizes;  // bytes per rebuilt frame, header included

// Frees the previous array and allocates `count` zeroed entries. On failure prints
// "Cannot allocate memory for the frame sizes.\nAborting!\n", leaves no array and returns false.
[[nodiscard]] bool allocate_frame_sizes(std::int32_t count);

// Frees the array (count 0).
void release_frame_sizes();

// The sizes left by the last merge (empty before the first).
std::span<const std::uint32_t> frame_sizes();

// Test seam: while one lives, allocate_frame_sizes fails as if the heap were exhausted.
class FrameSizeAllocationFailure {
public:
    FrameSizeAllocationFailure();
    ~FrameSizeAllocationFailure();
    FrameSizeAllocationFailure(const FrameSizeAllocationFailure&) = delete;
    FrameSizeAllocationFailure& operator=(const FrameSizeAllocationFailure&) = delete;
};

}  // namespace talv
