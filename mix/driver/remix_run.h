// One run of the remix: everything its steps read and change, made afresh for each run, so a
// second run in the same process starts clean.
#pragma once

#include <cstdint>

#include "common/track_pair.h"
#include "mix/frames/frame_sizes.h"
#include "mix_options.h"
#include "vid_file.h"
#include "video_table.h"

namespace talv {

struct RemixRun {
    explicit RemixRun(const MixOptions& run_options, const TrackPaths& run_tracks = {})
        : options(run_options), tracks(run_tracks) {}

    MixOptions options;
    TrackPaths tracks;
    std::uint32_t nAllocationGranularity = 0;  // of the track pair, once it is open
    // The run's copy of the video table: the remix records each row's new place, size and
    // frames here, and the overlay update reads them back.
    VideoTable aVideoLocations = talv::aVideoLocations;
    VideoArea OldVideoArea = kOldVideoAreaAtStart;
    VideoArea NewVideoArea = kNewVideoAreaAtStart;
    // The end of the videos written into the new area so far: what lies past it is cleared
    // once the remix ends.
    std::uint32_t NewAreaWrittenEnd = kNewVideoAreaStart;
    VidFileName szVidFileName = kFirstVidFileName;  // the next .vid file to write
    FrameSizes frame_sizes;                         // of the video last merged
};

}  // namespace talv
