#pragma once

#include <string_view>

#include "common/track_pair.h"
#include "patch/patch_options.h"

namespace talv {

// Stores in options what one argument names, as the command line does; false (nothing
// stored) when it is not an option of talv-patch. "-h" is not one.
[[nodiscard]] bool read_patch_option(PatchOptions& options, std::string_view argument);

// One patch run with these options on these tracks: banner, the passes, the summary. Returns
// the exit code.
[[nodiscard]] int run_patch(const PatchOptions& options, const TrackPaths& tracks);

// talv-patch's entry: the options from the words, then run_patch on the fixed tracks (or the
// banner and the usage text). Returns the exit code.
[[nodiscard]] int patch_main(int argc, const char* const* argv);

}  // namespace talv
