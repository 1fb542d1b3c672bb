// A fresh run's state across the patcher's folders, so options.cpp needs nothing from them.
#include "options.h"
#include "patch/text/credits.h"

namespace talv {

void reset_patch_globals() {
    reset_patch_options();
    reset_credits_globals();  // the credits table and its "Processing" flag start each run afresh
}

}  // namespace talv
