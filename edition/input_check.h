// The input check of talv-edition: every input of the working folder run through the checks of
// the programs that read it, without writing either track.
#pragma once

#include "common/platform.h"
#include "patch/patch_options.h"

namespace talv {

struct InputCheckResult {
    int files_checked;
    int files_with_errors;
};

// Checks every input of the working folder (scripts compiled into memory, pictures and the IPL
// patch, the MIX files that `mix_mode` reads: 0, 1 or 2 as -m0/-m1/-m2) against the mapped
// original track. The scripts compile with patch_options, on a patch run of the check's own.
// Prints each failing file's messages, then one line naming the file, then the summary line.
// With held_original (talv-edition's hold), that file is the original checked against.
[[nodiscard]] InputCheckResult check_all_inputs(const PatchOptions& patch_options, int mix_mode,
                                                Handle held_original = kNoHandle);

}  // namespace talv
