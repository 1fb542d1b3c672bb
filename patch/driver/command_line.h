#pragma once

#include "patch/driver/option_table.h"

namespace talv {

// talv-patch's entry: the options from the words, then run_patch (patch/check.h) on the fixed
// tracks (or the banner and the usage text). Returns the exit code.
[[nodiscard]] int patch_main(int argc, const char* const* argv);

}  // namespace talv
