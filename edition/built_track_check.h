// Step 5's reading: the built track measured and the held original checked against step 1,
// both in one read pass so that one set of threads shares out the blocks of the two.
#pragma once

#include <cstdint>

#include "common/platform.h"
#include "failure_words.h"
#include "track_crc.h"

namespace talv {

struct BuiltTrackCheck {
    TrackFigures built;          // a failed open or map: nothing of the original was looked at
    StepResult original_changed;  // why, as check_original_unchanged says it; nothing if not
};

// The figures measure_track or measure_rebuilt_track gives for the track at path (as `built`
// says which), and what check_original_unchanged(held, step1_crc) gives, with the same
// fallbacks to the views.
[[nodiscard]] BuiltTrackCheck check_built_track(const char* path, TrackMeasure built, Handle held,
                                                std::uint32_t step1_crc);

}  // namespace talv
