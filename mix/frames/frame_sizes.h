// Sizes of the frames of the video last merged, for the statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace talv {

struct FrameSizes {
    std::int32_t nFrameSizes = 0;                    // entries of pFrameSizes
    std::unique_ptr<std::uint32_t[]> pFrameSizes;    // bytes per rebuilt frame, header included
    // Test seam: heap exhaustion cannot be provoked portably, so a test asks for it here; it
    // lives in the object, so no other run sees it.
    bool bRefuseAllocation = false;

    // Frees the previous array and allocates `count` zeroed entries. On failure prints
    // "Cannot allocate memory for the frame sizes.\nAborting!\n", leaves no array and returns
    // false.
    [[nodiscard]] bool allocate(std::int32_t count);

    // Frees the array (count 0).
    void release();

    // The sizes left by the last merge (empty before the first).
    std::span<const std::uint32_t> view() const;
};

}  // namespace talv
