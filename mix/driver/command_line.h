#pragma once

#include <optional>

#include "mix_options.h"

namespace talv {

// "Talvoren Video ReMix" and its version, as every run starts.
void print_mix_banner();

// The program's start: the banner, then the words after the program name read into options.
// "-h" or an unknown word ends the program: the usage text is printed (after the unknown
// word's line) and nothing is returned; the exit value is then -1.
[[nodiscard]] std::optional<MixOptions> read_mix_command_line(int argc, const char* const* argv);

// talv-mix's entry: the command line, then the remix of the fixed tracks. Returns the exit code.
[[nodiscard]] int mix_main(int argc, const char* const* argv);

}  // namespace talv
