// Step 5's reading: the built track read back whole and the held original read again, both in
// one read pass so that one set of threads shares out the blocks of the two. The verdict's CRC32
// is the CRC of the bytes read back, and every block that neither program wrote must still be
// the original's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/platform.h"
#include "edition/run/failure_words.h"
#include "edition/run/held_original.h"
#include "edition/run/track_crc.h"

namespace talv {

// What the built track must be.
struct BuiltTrackPlan {
    std::uint64_t size = 0;               // its length, every byte of it read back
    const BlockCrcs* original = nullptr;  // step 1's blocks; null when the programs may have
                                          // written anywhere, so no block is known untouched
    std::span<const WrittenRange> written;  // where the programs wrote
};

struct BuiltTrackCheck {
    StepResult built;            // why the built track is not the edition; nothing if it is
    std::uint32_t crc = 0;       // of the bytes read back, when `built` did not stop
    StepResult original_changed;  // why, as check_original_unchanged says it; nothing if not
};

// Reads back the built track that `draft` holds and checks it against `plan`, and checks the
// original as check_original_unchanged does. A built track that cannot be read, or is not as
// planned, wins over a changed original.
[[nodiscard]] BuiltTrackCheck check_built_track(Handle draft, const BuiltTrackPlan& plan,
                                                const CheckedOriginal& original);

// The first block of `built` that lies inside `original`'s bytes, touches no written range and
// has another CRC than the original's there: its offset, or none.
[[nodiscard]] std::optional<std::uint64_t> first_changed_untouched_block(
    const BlockCrcs& original, const BlockCrcs& built, std::span<const WrittenRange> written);

}  // namespace talv
