// The rows of one rebuilt frame: copied chunks and the subtitle-row rule.
#include <cstring>

#include "common/output.h"
#include "mix/frames/frame_merger.h"

namespace talv {

namespace {

// Returns the position after the copied chunk, so callers chain the calls and test for nullptr
// after each one. With kSizesOnly nothing is written, but the room is still checked, so both modes
// fail on the same input.
std::uint8_t* copy_chunk(const std::uint8_t* chunk, std::uint8_t* out, std::uint8_t* out_end,
                         RowOutput output) {
    const std::size_t size = chunk_size(chunk);
    // The cast is to an unsigned type, so `out` must not lie past `out_end`: a negative difference
    // would look like plenty of room.
    if (static_cast<std::size_t>(out_end - out) < size) {
        out_printf("No buffer space for merged picture data!\nAborting!\n");
        return nullptr;
    }
    if (output == RowOutput::kStore) std::memcpy(out, chunk, size);
    return out + size;
}

// Chunks `first` to `first + count - 1` as one block: the walk found each right after the one
// before, so they lie back to back in their file.
std::uint8_t* copy_chunks(const ChunkPointers& chunks, int first, int count, std::uint8_t* out,
                          std::uint8_t* out_end, RowOutput output) {
    const std::uint8_t* start = chunks[static_cast<std::size_t>(first)];
    const std::uint8_t* last = chunks[static_cast<std::size_t>(first + count - 1)];
    // The distance between the two pointers covers all chunks but the last, whose own size is then
    // added. Three chunks with L = 70 take 80 bytes each: 160 + 80 = 240. `count` must be at least
    // 1.
    const std::size_t size = static_cast<std::size_t>(last - start) + chunk_size(last);
    if (static_cast<std::size_t>(out_end - out) < size) {
        out_printf("No buffer space for merged picture data!\nAborting!\n");
        return nullptr;
    }
    if (output == RowOutput::kStore) std::memcpy(out, start, size);
    return out + size;
}

}  // namespace

std::uint8_t* copy_subtitle_rows(const std::uint8_t* a, const std::uint8_t* b,
                                 std::uint8_t* out, std::uint8_t* out_end, RowOutput output) {
    const auto sum = static_cast<std::uint16_t>(chunk_length(a) + chunk_length(b));
    // When the two length fields add up to 140, for example 70 + 70, `b` is written twice and `a`
    // is dropped, so the frame still gets two rows.
    if (sum == 140) {
        out = copy_chunk(b, out, out_end, output);
        return out == nullptr ? nullptr : copy_chunk(b, out, out_end, output);
    }
    out = copy_chunk(a, out, out_end, output);
    return out == nullptr ? nullptr : copy_chunk(b, out, out_end, output);
}

std::uint8_t* merge_subs_only_frame(std::uint8_t* out, std::uint8_t* out_end,
                                    const ChunkPointers& track, const ChunkPointers& mix,
                                    RowOutput output) {
    // Merging track chunks 0 and 1 into one row frees a place: 1 merged + 10 copied + 2 subtitle
    // rows = 13, the rows of a frame.
    out = merge_jpeg_row(track[0], track[1], out, out_end, output);
    if (out == nullptr) return nullptr;
    out = copy_chunks(track, 2, 10, out, out_end, output);
    if (out == nullptr) return nullptr;
    return copy_subtitle_rows(mix[0], mix[1], out, out_end, output);
}

std::uint8_t* merge_second_mix_frame(std::uint8_t* out, std::uint8_t* out_end,
                                     const ChunkPointers& mix1, const ChunkPointers& mix2,
                                     RowOutput output) {
    // Rows 0 to 10 come from the first MIX and the last two from the second: 11 + 2 = 13.
    out = copy_chunks(mix1, 0, 11, out, out_end, output);
    if (out == nullptr) return nullptr;
    return copy_subtitle_rows(mix2[0], mix2[1], out, out_end, output);
}

std::uint8_t* merge_mix_only_frame(std::uint8_t* out, std::uint8_t* out_end,
                                   const ChunkPointers& mix, RowOutput output) {
    return copy_chunks(mix, 0, kRowsPerFrame, out, out_end, output);
}

std::uint8_t* pad_video_stream(std::uint8_t* work_start, std::uint8_t* work_end,
                               std::uint8_t* stream_end, RowOutput output) {
    // The padding depends on the whole stream's length, so `work_start` must be where the stream
    // begins, not the last frame.
    const std::size_t length = static_cast<std::size_t>(stream_end - work_start);
    const std::size_t padding = video_padding(length);
    if (static_cast<std::size_t>(work_end - stream_end) < padding) {
        out_printf("No buffer space for padding the merged video!\nAborting!\n");
        return nullptr;
    }
    if (output == RowOutput::kStore) std::memset(stream_end, 0, padding);
    // The padded end is returned with kSizesOnly too, so a sizing run gets the same total as a
    // storing one.
    return stream_end + padding;
}

}  // namespace talv
