#include "mix/frames/frame_merger.h"

#include "common/output.h"

namespace talv {

// Placeholder until the merger lands: fails with a message, so a caller's error path runs.
std::int32_t merge_video_frames(std::uint8_t*, std::uint8_t*, std::uint8_t** stream_end,
                                std::span<const std::uint8_t>, std::span<const std::uint8_t>,
                                std::span<const std::uint8_t>, std::int32_t) {
    *stream_end = nullptr;
    out_printf("Frame merger not built yet!\nAborting!\n");
    return -1;
}

std::uint8_t* merge_jpeg_row(const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                             std::uint8_t*) {
    return nullptr;
}

std::uint8_t* merge_subs_only_frame(std::uint8_t*, std::uint8_t*, const ChunkPointers&,
                                    const ChunkPointers&) {
    return nullptr;
}

std::uint8_t* merge_second_mix_frame(std::uint8_t*, std::uint8_t*, const ChunkPointers&,
                                     const ChunkPointers&) {
    return nullptr;
}

std::uint8_t* copy_subtitle_rows(const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                 std::uint8_t*) {
    return nullptr;
}

std::uint8_t* pad_video_stream(std::uint8_t*, std::uint8_t*, std::uint8_t*) { return nullptr; }

}  // namespace talv
