/*
 * Builds the list from the remix's own tables, copying the expected bytes into each place, so a
 * caller can keep it freely.
 */
#include "mix/checked_places.h"

#include "overlay_table.h"
#include "video_start_check.h"
#include "video_table.h"

namespace talv {

std::vector<MixCheckedPlace> mix_checked_places() {
    std::vector<MixCheckedPlace> places;
    for (const VideoRecord& video : aVideoLocations) {
        if (video.iso_address == 0) continue;
        places.push_back({video.iso_address + kVideoStartCheckAt,
                          {aVideoStartCheck.begin(), aVideoStartCheck.end()}, false});
    }
    const OverlayBlock block = build_overlay_video_block(aVideoLocations);
    // The table carries no count: the entry whose region_start is 0 ends the walk.
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        places.push_back({overlay_block_iso(*overlay), {block.begin(), block.end()}, true});
    }
    return places;
}

}  // namespace talv
