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
    if (WinError code = pair.open(kRemixedTrackSize)) return static_cast<std::int32_t>(code);
    g_nAllocationGranularity = pair.granularity();

    // Cleared on every run, so no stale video survives where nothing is placed now.
    constexpr std::uint32_t kNewAreaSize = kNewVideoAreaEnd - kNewVideoAreaStart;
    TrackView clearing;
    if (WinError code = clearing.map_single(pair.hackable_mapping(), Access::ReadWrite,
                                            pair.granularity(), kNewVideoAreaStart,
                                            kNewAreaSize)) {
        return static_cast<std::int32_t>(code);
    }
    std::memset(clearing.region(), 0, kNewAreaSize);
    // Not checked: the exit value reports the remix and the overlay update that follow; a
    // mapping that cannot take these zeroes fails them with its own code.
    (void)clearing.finish(true);

    const std::int32_t result = remix_videos(pair.original_mapping(), pair.hackable_mapping());
    if (result != 0) return result;
    return static_cast<std::int32_t>(update_overlay_video_locations(pair.hackable_mapping()));
}

}  // namespace talv
