#include "patch/driver/pass_steps.h"

namespace talv {

// Placeholder until the name picture pass lands: no rows, so the pass maps nothing.
std::uint32_t name_picture_key(int) { return 0; }
bool hack_kelmoravin_name(int, std::uint32_t, const WindowPtrs&) { return true; }

}  // namespace talv
