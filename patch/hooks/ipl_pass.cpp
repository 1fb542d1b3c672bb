#include "patch/driver/pass_steps.h"

namespace talv {

// Placeholder until the IPL pass lands: the window is mapped and released, nothing written.
bool patch_ipl_area(const WindowPtrs&) { return true; }

}  // namespace talv
