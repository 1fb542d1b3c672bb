#pragma once

#include <cstdio>

#include "edition/edition_run.h"

namespace talv {

// talv-edition's entry: banner, options, the steps, the final line. Returns the exit code.
[[nodiscard]] int edition_main(int argc, const char* const* argv);
// The same with a test's hooks (see EditionHooks).
[[nodiscard]] int edition_main_hooked(int argc, const char* const* argv, const EditionHooks& hooks);

// Started by a double click, the console window closes with the program: wait for Enter on
// `in` first, so the result can be read.
void hold_sole_console(std::FILE* in);

}  // namespace talv
