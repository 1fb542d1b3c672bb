/*
 * Compares the bytes at a fixed offset of a video's view with the expected chunk type, recording
 * the compare first when an observer is set.
 */
#include "video_start_check.h"

#include <algorithm>

namespace talv {

VideoCheckObserver* g_pVideoCheckObserver = nullptr;

bool starts_like_a_video(std::span<const std::uint8_t> view, std::uint32_t view_iso) {
    // A view under 6 bytes (4 + 2) fails unrecorded.
    if (view.size() < kVideoStartCheckAt + aVideoStartCheck.size()) return false;
    if (g_pVideoCheckObserver != nullptr) {
        g_pVideoCheckObserver->checks.push_back(
            {view_iso + kVideoStartCheckAt, {aVideoStartCheck.begin(), aVideoStartCheck.end()}});
    }
    return std::equal(aVideoStartCheck.begin(), aVideoStartCheck.end(),
                      view.begin() + kVideoStartCheckAt);
}

}  // namespace talv
