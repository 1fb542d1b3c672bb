// The remix loop: every row of the run's video table rebuilt, placed, reported and written.
#pragma once

#include <cstdint>

#include "common/mapped_file.h"
#include "common/platform.h"
#include "remix_run.h"
#include "row_rebuild.h"
#include "video_table.h"

namespace talv {

// 0 on success, -1 when a check of the program failed (its message printed), or the Windows
// error code of a failed call.
[[nodiscard]] std::int32_t remix_videos(RemixRun& run, Handle original_mapping,
                                        Handle hackable_mapping);

// The closing lines: the space the rebuilt videos take (total: their padded lengths) and the
// use of both video areas.
void print_remix_summary(std::uint32_t total, const VideoArea& old_area,
                         const VideoArea& new_area);

}  // namespace talv
