// The distribution patch: the file translations are shipped as, made and proved with xdelta3.
#pragma once

#include <cstdint>

#include "common/platform.h"
#include "edition/build/bin_patch.h"
#include "edition/run/failure_words.h"
#include "edition/run/held_original.h"

namespace talv {

inline constexpr char kDistributionPatchPath[] = "../english-cd/talvoren02.xdelta";
// Beside the patch: the original's size and CRC32, for players to check their dump first.
inline constexpr char kPatchNotePath[] = "../english-cd/talvoren02.xdelta.txt";
// Where xdelta3 writes the patch until it is proved: only a proved patch takes the final name,
// so a run that is stopped half way never leaves one there that was not proved.
inline constexpr char kPatchDraftPath[] = "../english-cd/talvoren02.xdelta-draft";
// Where the proof applies the patch; removed whatever the proof finds.
inline constexpr char kPatchProofPath[] = "../english-cd/talvoren02.xdelta-proof.iso";

// Makes "../english-cd/talvoren02.xdelta" from the original to the edition with xdelta3 from
// the PATH, proves it (apply to a file of its own, compare byte for byte, delete it), checks
// that the original did not change meanwhile, writes the note beside it and prints the patch's
// size and the result. Nothing when made; otherwise it prints why itself and gives the exit
// value and why, with no patch file left (an earlier one does not match this edition).
// from_dump (a -disc run): the BIN patch too, made and proved after the ISO patch, and named
// with it only when both are proved; the note tells of both.
[[nodiscard]] StepResult make_distribution_patch(const CheckedOriginal& original,
                                                 const BinPatchSource* from_dump = nullptr);

}  // namespace talv
