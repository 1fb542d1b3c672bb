// The steps of a run, from the checked original to the built edition.
#pragma once

#include "edition_options.h"

namespace talv {

// Runs every step the options ask for, printing each and then the final line. Returns the
// exit value of the step that stopped, or 0.
[[nodiscard]] int run_edition(const EditionOptions& options);

}  // namespace talv
