#pragma once

#include <string_view>

namespace talv {

// Stores the option variable one argument names, as the command line does; false (nothing
// stored) when it is not an option of talv-patch. "-h" is not one.
[[nodiscard]] bool read_patch_option(std::string_view argument);

// talv-patch's entry: banner, options, the patch run, the summary. Returns the exit code.
[[nodiscard]] int patch_main(int argc, const char* const* argv);

}  // namespace talv
