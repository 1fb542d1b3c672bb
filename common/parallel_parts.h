// A job cut into parts that run at the same time, each on a thread of its own.
#pragma once

#include <cstddef>
#include <functional>

namespace talv {

// Runs part(0) .. part(count - 1) at once: part 0 on the calling thread, the others on threads
// started for them, and returns when all are done. A part whose thread cannot be started runs
// on the calling thread instead. The parts must not throw.
void run_parts(std::size_t count, const std::function<void(std::size_t)>& part);

}  // namespace talv
