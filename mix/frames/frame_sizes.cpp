/*
 * Owns one array of frame sizes, replaced as a whole, so a span from view() dangles after the next
 * allocate() or release().
 */
#include "mix/frames/frame_sizes.h"

#include <new>

#include "common/output.h"

namespace talv {

bool FrameSizes::allocate(std::int32_t count) {
    release();
    // Zero entries still give a non-null array and succeed; a negative count ends in the failure
    // branch.
    if (count >= 0 && !bRefuseAllocation) {
        pFrameSizes.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]());
    }
    if (!pFrameSizes) {
        out_printf("Cannot allocate memory for the frame sizes.\nAborting!\n");
        return false;
    }
    nFrameSizes = count;
    return true;
}

void FrameSizes::release() {
    pFrameSizes.reset();
    nFrameSizes = 0;
}

std::span<const std::uint32_t> FrameSizes::view() const {
    if (!pFrameSizes) return {};
    return {pFrameSizes.get(), static_cast<std::size_t>(nFrameSizes)};
}

}  // namespace talv
