#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/track_pair.h"
#include "patch/patch_options.h"

namespace talv {

// Stores in options what one argument names, as the command line does; false (nothing
// stored) when it is not an option of talv-patch. "-h" is not one.
[[nodiscard]] bool read_patch_option(PatchOptions& options, std::string_view argument);

// The words read_patch_option takes, in its tables' order ("-t" with four hex digits aside), and
// the lines of the usage text: for talv-edition's help, which lists them, so it cannot drift.
[[nodiscard]] std::vector<std::string_view> patch_option_words();
[[nodiscard]] std::span<const char* const> patch_usage_lines();

// One patch run with these options on these tracks: banner, the passes, the summary. Returns
// the exit code.
[[nodiscard]] int run_patch(const PatchOptions& options, const TrackPaths& tracks);

// talv-patch's entry: the options from the words, then run_patch on the fixed tracks (or the
// banner and the usage text). Returns the exit code.
[[nodiscard]] int patch_main(int argc, const char* const* argv);

}  // namespace talv
