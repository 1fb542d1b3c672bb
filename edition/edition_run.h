// The steps of a run, from the checked original to the built edition, as a table.
#pragma once

#include <functional>

#include "edition/run/edition_options.h"
#include "edition/run/edition_paths.h"
#include "edition/run/held_original.h"

namespace talv {

// For tests only, never set from the command line: at_step(n) is called as step n (2 to 6)
// begins, so a test can change the files under a run at a chosen moment. With a hook, step 2
// begins once step 1 has ended, not beside its reads.
struct EditionHooks {
    std::function<void(int step)> at_step;
};

// Runs every step the options ask for on the held original, printing each and then the final
// line. Returns the exit value of the step that stopped, or 0. An original that could not be
// held stops step 1 with its refusal.
[[nodiscard]] int run_edition(const EditionOptions& options, HeldOriginal& held,
                              const EditionHooks& hooks = {});

}  // namespace talv
