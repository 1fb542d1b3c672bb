#include "track_setup.h"

#include <cstring>

#include "common/track_pair.h"
#include "mix_options.h"
#include "overlay_table.h"
#include "remix_loop.h"
#include "video_table.h"

namespace talv {

std::int32_t remix_track_pair() {
    TrackPair pair;
    // The read-write mapping's maximum size grows a shorter hackable track to its final size.
    if (WinError code = open_track_pair(kRemixedTrackSize, pair)) {
        return static_cast<std::int32_t>(code);
    }
    g_nAllocationGranularity = pair.granularity;

    // Cleared on every run, so no stale video survives where nothing is placed now.
    constexpr std::uint32_t kNewAreaSize = kNewVideoAreaEnd - kNewVideoAreaStart;
    SingleView clearing;
    if (WinError code = map_single_view(pair, pair.hackable_mapping, Access::ReadWrite,
                                        kNewVideoAreaStart, kNewAreaSize, clearing)) {
        close_track_pair(pair);
        return static_cast<std::int32_t>(code);
    }
    std::memset(clearing.region(), 0, kNewAreaSize);
    unmap_single_view(clearing, true);

    std::int32_t result = remix_videos(pair.original_mapping, pair.hackable_mapping);
    if (result == 0) {
        result = static_cast<std::int32_t>(update_overlay_video_locations(pair.hackable_mapping));
    }
    close_track_pair(pair);
    return result;
}

}  // namespace talv
