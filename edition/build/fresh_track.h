// Step 3: a fresh hackable track. Room for every file the run makes, the names it will replace
// freed, and the held original copied into the edition's draft.
#pragma once

#include <cstdint>
#include <string>

#include "common/draft_file.h"
#include "common/platform.h"
#include "edition/run/failure_words.h"

namespace talv {

// The draft of the edition, held from the copy to its rename so that nothing else writes it
// meanwhile: whatever stops the run removes it and says so (a view fault too, with these words).
[[nodiscard]] std::string draft_removed_words();

// Removes the draft and says so; nothing when none was made.
void discard_draft(DraftFile& draft);

// Every file the run makes must fit on the drive of english-cd/ before a byte of it is
// written: an edition of edition_size beside the old one, and with_patch, once the old edition
// and its patch have gone, the patch's proof (an edition again) and the patch (at most an
// edition). Unknown room is no reason to stop: the copy itself says when the disk is full.
[[nodiscard]] StepResult check_room(std::uint64_t edition_size, bool with_patch);

// The edition's name, and the old patch's, must be ones this run can replace at the end: a
// link to the held original is removed as a link now, a hard link or a read-only file refused
// before anything is written.
[[nodiscard]] StepResult free_edition_names(Handle original);

// Copies the held original into the draft, leaving out `skipped` (which the remix writes whole).
[[nodiscard]] StepResult copy_original(DraftFile& draft, Handle original, FileRange skipped);

}  // namespace talv
