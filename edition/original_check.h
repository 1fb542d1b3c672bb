// Step 1: the original track must be the 2048-byte-sector data track the kit was made for.
#pragma once

#include <cstdint>

#include "failure_words.h"

namespace talv {

// The new video area begins where the original's data ends.
inline constexpr std::uint64_t kOriginalTrackBytes = 0x15C46000;
inline constexpr std::uint64_t kRawSectorBytes = 2352;

// Checks the form, size and content of "../english-cd/talvoren02.iso.original" (every place
// the programs check; see original_places.h), printing a message and the likely cause for a
// track it refuses and a note for one with a zero postgap, and takes its CRC32. Opens it only
// to read, through the platform seam.
[[nodiscard]] StepResult check_original_track();

}  // namespace talv
