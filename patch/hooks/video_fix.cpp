#include "patch/driver/pass_steps.h"

namespace talv {

// Placeholder until the video fix pass lands: no rows, so the pass maps nothing.
std::uint32_t video_fix_key(int) { return 0; }
bool hack_video_section(const WindowPtrs&, int) { return true; }

}  // namespace talv
