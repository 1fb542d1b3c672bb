// The input check of talv-edition: every input of the working folder run through the checks of
// the programs that read it, without writing either track.
#pragma once

#include <cstdint>
#include <string>

#include "common/platform.h"
#include "edition/run/failure_words.h"
#include "patch/check.h"

namespace talv {

struct InputCheckResult {
    // What the check has to say: every file's errors and warnings with their hints, each
    // followed by one line naming the file, then the summary line.
    std::string text;
    int files_checked = 0;  // input files, the original track not among them
    int files_with_errors = 0;
    std::int64_t errors = 0;  // a file of zeros can hold more than an int counts
    std::int64_t warnings = 0;
    bool track_failed = false;  // the original track could not be read for the MIX check
    // Where the remix's videos in the old video area will end, as the MIX check placed them
    // (kOldVideoAreaStart when it placed none).
    std::uint32_t old_area_next = 0;
};

// Checks every input of the working folder (scripts compiled into memory, pictures and the IPL
// patch, the MIX files that `mix_mode` reads: 0, 1 or 2 as -m0/-m1/-m2) against the mapped
// original track. The scripts compile with patch_options, on a patch run of the check's own.
// Prints nothing: the result's text holds what the check says. With original
// (talv-edition's hold), that file is the original checked against.
[[nodiscard]] InputCheckResult check_all_inputs(const PatchOptions& patch_options, int mix_mode,
                                                Handle original = kNoHandle);

// Step 2's result from what the check found: nothing when every file passed, otherwise how many
// files have how many errors, or that the original could not be read for the MIX check.
[[nodiscard]] StepResult input_check_verdict(const InputCheckResult& checked);

}  // namespace talv
