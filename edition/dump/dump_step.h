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
    // For a check: the original as the dump gives it, under its draft's name for the run's
    // length (none was there), else null.
    std::unique_ptr<OriginalFromDump> checked_draft;
};

// check_only: nothing that lasts is written; an original that is not there yet is made under
// its draft's name for steps 1 and 2 to read, and removed with checked_draft.
[[nodiscard]] DumpStepResult take_original_from_dump(HeldDump& dump, bool check_only);

}  // namespace talv
