// Stepping over the picture chunks of one frame, checking each.
#pragma once

#include <cstdint>

#include "mix/frames/video_formats.h"

namespace talv {

// Walks `count` chunks (0 to 16) from `first`, storing each chunk's pointer in `chunks`.
// `expected_end` is where the picture must end and `data_end` the end of the readable bytes
// (both at or after `first`); no chunk is read past `data_end`. Returns the position after
// the last chunk (== expected_end), or nullptr with one message printed.
[[nodiscard]] const std::uint8_t* walk_jpeg_chunks(const std::uint8_t* first, int count,
                                                   const std::uint8_t* expected_end,
                                                   const std::uint8_t* data_end,
                                                   ChunkPointers& chunks);

}  // namespace talv
