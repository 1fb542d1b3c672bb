// Step 5: the verdict, read from the file itself. The draft is read back whole and the held
// original read again; only then does the draft take the edition's name, the old patch going
// with the old edition.
#pragma once

#include "common/draft_file.h"
#include "edition/build/built_track_check.h"
#include "edition/run/failure_words.h"
#include "edition/run/held_original.h"

namespace talv {

// Checks the draft against `plan` and the original against what step 1 found, then renames the
// draft to "../english-cd/talvoren02.iso" and says it was built, with the CRC32 of the bytes read
// back. A changed original, or a name that cannot be given, is said here (the result is told).
[[nodiscard]] StepResult name_the_edition(DraftFile& draft, const BuiltTrackPlan& plan,
                                          const CheckedOriginal& original);

}  // namespace talv
