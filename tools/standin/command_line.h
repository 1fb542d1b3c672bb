// talv-standin's command line: builds a stand-in working folder, and never over files that are
// already there unless told to.
#pragma once

namespace talv::standin {

// talv-standin [--force] [--disc ...] <folder>. Prints through out_printf; returns the exit
// code: 0 built, 1 refused or failed (nothing changed when refused), 2 usage.
[[nodiscard]] int standin_main(int argc, const char* const* argv);

}  // namespace talv::standin
