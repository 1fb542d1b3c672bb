// The distribution patch: the file translations are shipped as, made and proved with xdelta3.
#pragma once

namespace talv {

inline constexpr char kDistributionPatchPath[] = "../english-cd/talvoren02.xdelta";
// Where xdelta3 writes the patch until it is proved: only a proved patch takes the final name,
// so a run that is stopped half way never leaves one there that was not proved.
inline constexpr char kPatchDraftPath[] = "../english-cd/talvoren02.xdelta-draft";
// Where the proof applies the patch; removed whatever the proof finds.
inline constexpr char kPatchProofPath[] = "../english-cd/talvoren02.xdelta-proof.iso";

// Makes "../english-cd/talvoren02.xdelta" from the original to the edition with xdelta3 from
// the PATH, proves it (apply to a temporary file, compare byte for byte, delete it), prints the
// patch's size and the result. 0 on success; otherwise prints why and returns a non-zero exit
// value, with no patch file left (an earlier one does not match this edition).
[[nodiscard]] int make_distribution_patch();

}  // namespace talv
