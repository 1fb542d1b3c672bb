// The remix loop's calls into the frame merger. Kept apart because the merger's format header
// and the track-pair header both define kSectorSize; no file may include both.
#pragma once

#include <cstdint>
#include <span>

namespace talv {

// merge_video_frames over the work buffer. F, or -1 with the merger's message printed.
std::int32_t merge_row_video(std::span<std::uint8_t> work, std::uint8_t** stream_end,
                             std::span<const std::uint8_t> video,
                             std::span<const std::uint8_t> mix1, std::span<const std::uint8_t> mix2,
                             std::int32_t frames);

// pad_video_stream: the padded end, or nullptr with its message printed.
std::uint8_t* pad_row_video(std::span<std::uint8_t> work, std::uint8_t* stream_end);

}  // namespace talv
