// Rebuilding one video frame by frame into the work buffer, in one of the three modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "mix/frames/frame_sizes.h"
#include "mix/frames/video_formats.h"

namespace talv {

// -m1: the track's picture rows with the subs-only MIX file's subtitle rows; -m2: the 1st MIX
// file's rows with the 2nd's subtitle rows; -m0: the 1st MIX file's rows alone.
enum class MergeMode { kSubsOnly, kSecondMix, kMixOnly };

// Picture rows each merge mode takes from its MIX files: byte 37 of the file must be at least
// this (and at most kMaxChunksPerFrame).
inline constexpr int kMixOnlyRowsNeeded = kRowsPerFrame;  // -m0: the whole picture of talvNN.mix
inline constexpr int kSubsOnlyRowsNeeded = 2;             // -m1: the subtitle rows of subsNN.mix
inline constexpr int kSecondMixFirstRowsNeeded = 11;      // -m2: rows 0 to 10 of talvNN.mix
inline constexpr int kSecondMixSubsRowsNeeded = 2;        // -m2: the subtitle rows of subsNN.mix

// What a rebuild leaves in the work buffer: the stream, or (kSizesOnly, for a run that only
// needs the sizes) nothing at all. Every check, message, size and returned pointer is the
// same either way; kSizesOnly stores no byte, so the buffer's pages are never touched.
enum class RowOutput { kStore, kSizesOnly };

class PartPool;     // common/parallel_parts.h
class SharedMerge;  // frame_merger.cpp

// The stream of a merge shared out to threads, written whole but not yet handed on:
// merge_video_frames leaves it here when asked (MergeSources::deferred), so that the caller can
// have the threads look at it piece by piece (e.g. compare it with what it replaces, while it is
// in their caches) and take it in order.
class DeferredFrames {
public:
    DeferredFrames();
    ~DeferredFrames();
    DeferredFrames(const DeferredFrames&) = delete;
    DeferredFrames& operator=(const DeferredFrames&) = delete;

    bool pending() const { return m_merge != nullptr; }

    // What a writing thread calls on the bytes [begin, end) of the stream it has just written.
    using PieceWritten = std::function<void(std::size_t begin, std::size_t end)>;

    // Hands each piece of the written stream to written() on the merge's threads, and calls
    // ready(end) on this thread, in order, with the end of the bytes seen by written() so far,
    // the last time with the stream's end. It cannot fail: every check passed when the frames
    // were written. Afterwards nothing is pending.
    void write(const PieceWritten& written,
               const std::function<void(const std::uint8_t* end)>& ready);

private:
    friend struct MergeDeferral;
    std::unique_ptr<SharedMerge> m_merge;
};

// What one video is rebuilt from.
struct MergeSources {
    std::span<const std::uint8_t> video;  // the video in the original track, to its window's end
    std::span<const std::uint8_t> mix1;   // the whole 1st MIX file
    std::span<const std::uint8_t> mix2;   // the whole 2nd MIX file; empty unless kSecondMix
    std::int32_t frames;                  // the video table's frame count
    MergeMode mode;
    RowOutput output = RowOutput::kStore;
    // Threads the frames may be shared out to (1: all on the calling thread). The stream, the
    // sizes and every message are the same for any count.
    unsigned threads = 1;
    // kStore: where a merge shared out to threads leaves its stream to be handed on; nullptr:
    // nothing is left.
    DeferredFrames* deferred = nullptr;
    // Threads kept for the merges of a whole run; nullptr: each merge starts threads of its
    // own. Must outlive `deferred`'s writing.
    PartPool* pool = nullptr;
};

// The rebuilt stream runs from the work buffer's start to stream_end; after a failure (one
// message printed) stream_end is nullptr and frames -1.
struct MergedVideo {
    std::uint8_t* stream_end = nullptr;
    std::int32_t frames = -1;
};

// Rebuilds every frame into the work buffer; on success frames is the count asked for.
// Leaves the frame sizes in `sizes` (a failure before the first frame leaves the last ones).
[[nodiscard]] MergedVideo merge_video_frames(std::span<std::uint8_t> work,
                                             const MergeSources& in, FrameSizes& sizes);

// The row routines take chunks already checked by walk_jpeg_chunks and write at `out`, never
// past `out_end`. Each returns the position after what it wrote, or nullptr with one message.

// One 0xFFFF chunk: the 1033 frame bits of `first` (track row 0), then every bit of `second`.
[[nodiscard]] std::uint8_t* merge_jpeg_row(const std::uint8_t* first, const std::uint8_t* second,
                                           std::uint8_t* out, std::uint8_t* out_end,
                                           RowOutput output = RowOutput::kStore);

// Mode -m1: track rows 0+1 merged, track rows 2 to 11, then the subs-only MIX rows 0 and 1.
[[nodiscard]] std::uint8_t* merge_subs_only_frame(std::uint8_t* out, std::uint8_t* out_end,
                                                  const ChunkPointers& track,
                                                  const ChunkPointers& mix,
                                                  RowOutput output = RowOutput::kStore);

// Mode -m2: 1st MIX rows 0 to 10, then the 2nd MIX rows 0 and 1.
[[nodiscard]] std::uint8_t* merge_second_mix_frame(std::uint8_t* out, std::uint8_t* out_end,
                                                   const ChunkPointers& mix1,
                                                   const ChunkPointers& mix2,
                                                   RowOutput output = RowOutput::kStore);

// Mode -m0: the 1st MIX file's rows 0 to 12, unchanged.
[[nodiscard]] std::uint8_t* merge_mix_only_frame(std::uint8_t* out, std::uint8_t* out_end,
                                                 const ChunkPointers& mix,
                                                 RowOutput output = RowOutput::kStore);

// The subtitle-row rule: length fields adding up to 140 (16-bit) give `b` twice, else a, b.
[[nodiscard]] std::uint8_t* copy_subtitle_rows(const std::uint8_t* a, const std::uint8_t* b,
                                               std::uint8_t* out, std::uint8_t* out_end,
                                               RowOutput output = RowOutput::kStore);

// The 0x00 bytes that make a stream of `length` bytes a whole number of sectors.
[[nodiscard]] constexpr std::size_t video_padding(std::size_t length) {
    return (kSectorSize - length % kSectorSize) % kSectorSize;
}

// Pads the stream [work_start, stream_end) with 0x00 to a whole number of sectors. Returns the
// padded end, or nullptr with "No buffer space for padding the merged video!\nAborting!\n".
[[nodiscard]] std::uint8_t* pad_video_stream(std::uint8_t* work_start, std::uint8_t* work_end,
                                             std::uint8_t* stream_end,
                                             RowOutput output = RowOutput::kStore);

}  // namespace talv
