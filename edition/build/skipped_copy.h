// The part of the copy (step 3) that the remix writes whole: from the old video area's start to
// where the input check placed the end of its videos. The copy leaves it out; once the remix has
// run, its placement must have covered it, or the rest is filled from the original.
#pragma once

#include <cstddef>
#include <span>

#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/run/failure_words.h"
#include "edition/run/track_crc.h"
#include "mix/check.h"

namespace talv {

// Step 4's backend: every read-write view the two programs map is read here and there only. The
// remix compares each page of the left-out part (a hole) before it overwrites it, so a read
// of more than that page there would zero pages only to replace them.
class ScatteredWriteViews : public DelegatingPlatform {
public:
    using DelegatingPlatform::DelegatingPlatform;
    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override;
};

// What the copy may leave out when the remix writes videos whose old area ends at
// `predicted_next` (step 2's placement); empty when it writes none.
[[nodiscard]] FileRange remix_rewritten_range(bool writes_videos, std::uint32_t predicted_next);

// After the remix: the part of `skipped` its rows did not cover (placed ending at
// `areas.old_area.next`), empty when they covered all of it.
[[nodiscard]] FileRange uncovered_part(FileRange skipped, const RemixAreas& areas);

// Fills `missing` of the draft from the held original (the two tracks of `tracks`), as the full
// copy would have left it. Refused when talv-patch wrote there (`patch_written`, or anywhere): its bytes
// cannot be told from the copy's then. A track that cannot be opened gets the track pair's
// message; the StepResult says why it stopped.
[[nodiscard]] StepResult fill_uncovered(FileRange missing, const TrackPaths& tracks,
                                        std::span<const WrittenRange> patch_written,
                                        bool patch_wrote_anywhere);

}  // namespace talv
