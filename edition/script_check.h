// The input check's share of the text compilers: every script compiled as the patch run
// compiles it, into heap buffers instead of the hackable track.
#pragma once

#include "check_report.h"
#include "patch/patch_run.h"

namespace talv {

// The 14 dialogue scripts (once per level row that uses them), the two weapon lists, the
// credits and the ten slide shows (the intro's, and "text/intro_s1.txt" again for the IPL),
// all on the check's run.
void check_scripts(CheckReport& report, PatchRun& run);

}  // namespace talv
