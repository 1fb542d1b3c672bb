#include "mix/frames/frame_sizes.h"

#include <new>

#include "common/output.h"

namespace talv {

std::int32_t g_nFrameSizes = 0;
std::unique_ptr<std::uint32_t[]> g_pFrameSizes;

namespace {
int g_nAllocationFailures = 0;  // live FrameSizeAllocationFailure objects
}

bool allocate_frame_sizes(std::int32_t count) {
    release_frame_sizes();
    if (count < 0 || g_nAllocationFailures > 0) {
        out_printf("Cannot allocate memory for the frame sizes.\nAborting!\n");
        return false;
    }
    g_pFrameSizes.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]());
    if (!g_pFrameSizes) {
        out_printf("Cannot allocate memory for the frame sizes.\nAborting!\n");
        return false;
    }
    g_nFrameSizes = count;
    return true;
}

void release_frame_sizes() {
    g_pFrameSizes.reset();
    g_nFrameSizes = 0;
}

std::span<const std::uint32_t> frame_sizes() {
    if (!g_pFrameSizes) return {};
    return {g_pFrameSizes.get(), static_cast<std::size_t>(g_nFrameSizes)};
}

FrameSizeAllocationFailure::FrameSizeAllocationFailure() { ++g_nAllocationFailures; }
FrameSizeAllocationFailure::~FrameSizeAllocationFailure() { --g_nAllocationFailures; }

}  // namespace talv
