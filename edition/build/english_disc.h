// The English disc of a -disc run: built into "../english-cd/english-disc.draft/" from the
// player's dump and the edition, read back and proved, and only then renamed to
// "../english-cd/english-disc/" (an earlier one replaced only then).
#pragma once

#include "edition/dump/held_dump.h"
#include "edition/run/failure_words.h"

namespace talv {

// A disc longer than this many sectors (80 minutes) is said to be: many burners and blanks take
// no more.
inline constexpr std::uint64_t kEightyMinuteSectors = 360'000;

// Writes, proves and names the English disc from dump and the built edition, with make_chd its
// CHD too; says its verdict line when it is built.
[[nodiscard]] StepResult build_english_disc(const HeldDump& dump, bool make_chd);

}  // namespace talv
