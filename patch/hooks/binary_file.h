// Whole-file loader for the pictures the patcher places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "patch/patch_run.h"

namespace talv {

// Reads the whole file at path, then copies its bytes to destination, which must have room
// for capacity bytes. A file larger than capacity is refused before its bytes are read, and
// nothing is written to destination unless the whole file was read. Prints its own message on
// failure; on success adds 1 to the run's graphics-group counter.
[[nodiscard]] bool load_binary_file(PatchRun& run, std::uint8_t* destination, std::size_t capacity,
                                    const char* path);

}  // namespace talv
