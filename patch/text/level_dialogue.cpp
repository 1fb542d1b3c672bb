#include "patch/driver/pass_steps.h"

namespace talv {

// Placeholder until the level dialogue pass lands: no rows, so the pass maps nothing.
std::uint32_t level_dialogue_key(int) { return 0; }
bool patch_level_dialogue(int, std::uint32_t, const WindowPtrs&) { return true; }

}  // namespace talv
