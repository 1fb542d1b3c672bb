// The steps of a run, from the checked original to the built edition.
#pragma once

#include <functional>

#include "edition/run/edition_options.h"
#include "edition/run/held_original.h"

namespace talv {

// The edition is built under this name and renamed to "../english-cd/talvoren02.iso" only
// once it is checked, so that name always holds the last good edition or nothing.
inline constexpr char kEditionDraftPath[] = "../english-cd/talvoren02.iso.draft";
// The folder the edition is built in, for its free space.
inline constexpr char kEditionFolder[] = "../english-cd/";

// For tests only, never set from the command line: at_step(n) is called as step n (2 to 6)
// begins, so a test can change the files under a run at a chosen moment. With a hook, step 2
// begins once step 1 has ended, not beside its reads.
struct EditionHooks {
    std::function<void(int step)> at_step;
};

// Runs every step the options ask for on the held original, printing each and then the final
// line. Returns the exit value of the step that stopped, or 0.
[[nodiscard]] int run_edition(const EditionOptions& options, const HeldOriginal& original,
                              const EditionHooks& hooks = {});

}  // namespace talv
