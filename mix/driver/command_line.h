#pragma once

namespace talv {

// talv-mix's entry: banner, options, the remix. Returns the exit code.
[[nodiscard]] int mix_main(int argc, const char* const* argv);

}  // namespace talv
