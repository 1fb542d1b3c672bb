// The input check's share of the text compilers: every script compiled as the patch run
// compiles it (patch/check.h), and where a slide show ran out of room, the hints that say
// how each script used it.
#pragma once

#include "edition/check/check_report.h"
#include "patch/check.h"

namespace talv {

// The compiles use these options, as the patch run will.
void check_scripts(CheckReport& report, const PatchOptions& options);

}  // namespace talv
