// talv-mix's track setup: the pair opened (a hackable track shorter than the original
// refused), the hackable track grown, the new video area cleared, the remix and the overlay
// update run. A dry run (-test) opens and checks the pair the same way and writes nothing.
#pragma once

#include <cstdint>

#include "common/track_pair.h"
#include "mix_options.h"
#include "remix_run.h"

namespace talv {

// The remix of one run, on the run's tracks. 0 on success, a Windows error code, or -1.
[[nodiscard]] std::int32_t remix_track_pair(RemixRun& run);

// A run made afresh from the options and the tracks, remixed.
[[nodiscard]] std::int32_t run_remix(const MixOptions& options, const TrackPaths& tracks);

// The same, giving the areas as the run left them (on every way out).
[[nodiscard]] std::int32_t run_remix(const MixOptions& options, const TrackPaths& tracks,
                                     RemixAreas& areas);

}  // namespace talv
