// Step 0 of a -disc run: the player's dump read and held, every sector of its data track
// checked, the CRC32 its data track's own BIN would have said, and its user data taken as the
// original track: written new when none is there, or compared with the one that is.
#pragma once

#include <memory>

#include "edition/dump/held_dump.h"
#include "edition/dump/original_from_dump.h"
#include "edition/run/failure_words.h"

namespace talv {

// What step 0 leaves for the rest of the run.
struct DumpStepResult {
    StepResult result;
    // The original as the dump gives it, under its draft's name, when none was there: step 1
    // reads it so, and only a track that passes takes the original's name (a check's never
    // does: it goes with the run). Null when the original was there.
    std::unique_ptr<OriginalFromDump> draft;
    // The CRC32 of the data track as a BIN of its own (its track_file), as said.
    std::uint32_t data_bin_crc = 0;
};

// check_only: nothing that lasts is written (room for the edition and the disc is not asked).
// with_patches: room for the distribution patches' drafts too.
[[nodiscard]] DumpStepResult take_original_from_dump(HeldDump& dump, bool check_only,
                                                     bool with_patches = false);

// After step 1 passed: the draft takes the original's name; said so.
[[nodiscard]] StepResult name_original_from_dump(OriginalFromDump& draft);

}  // namespace talv
