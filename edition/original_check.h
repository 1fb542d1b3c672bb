// Step 1: the original track must be the 2048-byte-sector data track the kit was made for.
#pragma once

#include "track_crc.h"

#include <cstdint>

#include "common/platform.h"
#include "failure_words.h"

namespace talv {

// The new video area begins where the original's data ends.
inline constexpr std::uint64_t kOriginalTrackBytes = 0x15C46000;
inline constexpr std::uint64_t kRawSectorBytes = 2352;

// Checks the type and size of "../english-cd/talvoren02.iso.original" (printing a message
// for a track it refuses and a note for one with a zero postgap) and takes its CRC32 into
// crc. Reads the file that `held` holds (Platform::hold_file), never the name again.
[[nodiscard]] StepResult check_original_track(Handle held, std::uint32_t& crc);
// The same, leaving the CRC of each block of the track's kOriginalTrackBytes in `blocks` too.
[[nodiscard]] StepResult check_original_track(Handle held, std::uint32_t& crc, BlockCrcs& blocks);

}  // namespace talv
