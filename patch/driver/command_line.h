#pragma once

namespace talv {

// talv-patch's entry: banner, options, the patch run, the summary. Returns the exit code.
[[nodiscard]] int patch_main(int argc, const char* const* argv);

}  // namespace talv
