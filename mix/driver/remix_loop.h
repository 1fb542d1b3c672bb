// The remix loop: every row of the video table rebuilt, placed, reported and written.
#pragma once

#include <cstdint>

#include "common/mapped_file.h"
#include "common/platform.h"

namespace talv {

inline constexpr std::size_t kWorkBufferSize = 0x4000000;  // 64 MB

// 0 on success, -1 when a check of the program failed (its message printed), or the Windows
// error code of a failed call.
[[nodiscard]] std::int32_t remix_videos(Handle original_mapping,
                                        Handle hackable_mapping);

// Prints "Processing Video File" and opens one MIX file of a row (first: the 1st MIX file,
// whose messages speak of "the video file"). 0, or on failure (its message printed) -1 or the
// Windows code.
[[nodiscard]] std::int32_t open_mix_file(MappedFile& file, const char* name, bool first);

// The closing lines: the space the rebuilt videos take (total: their padded lengths) and the
// use of both video areas.
void print_remix_summary(std::uint32_t total);

}  // namespace talv
