/*
 * Passes the remix loop's calls on to the frame merger: the work span becomes the begin and end
 * pointers the merger takes, and its results come back unchanged.
 */
#include "merge_step.h"

#include "mix/frames/frame_merger.h"

namespace talv {

std::int32_t merge_row_video(std::span<std::uint8_t> work, std::uint8_t** stream_end,
                             std::span<const std::uint8_t> video,
                             std::span<const std::uint8_t> mix1, std::span<const std::uint8_t> mix2,
                             std::int32_t frames) {
    return merge_video_frames(work.data(), work.data() + work.size(), stream_end, video, mix1, mix2,
                              frames);
}

std::uint8_t* pad_row_video(std::span<std::uint8_t> work, std::uint8_t* stream_end) {
    return pad_video_stream(work.data(), work.data() + work.size(), stream_end);
}

}  // namespace talv
