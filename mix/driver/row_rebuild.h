// One row of the video table rebuilt from its MIX files and the original track's video, and
// the place it takes in a video area: the steps the remix and talv-edition's check share, so
// the check passes a row exactly when the remix would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/platform.h"
#include "common/track_pair.h"
#include "common/mapped_file.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/frame_sizes.h"
#include "video_table.h"

namespace talv {

inline constexpr std::size_t kWorkBufferSize = 0x4000000;  // 64 MB

// A row's result, as the run's exit value will be: done, a check failed (its message printed),
// or the Windows code of a failed call.
inline constexpr std::int32_t kRowDone = 0;
inline constexpr std::int32_t kRowFailed = -1;

// What a row is rebuilt from and into.
struct RowRebuildInput {
    const VideoRecord& row;
    std::int32_t row_number;       // named by the not-a-video message
    MergeMode mode;
    Handle original_mapping;       // read-only; kNoHandle: the MIX files are only opened
    std::uint32_t granularity;     // of the original's mapping
    std::span<std::uint8_t> work;  // empty when it could not be had
    FrameSizes& frame_sizes;       // left with the rebuilt frames' sizes
    // kSizesOnly for a run that uses the sizes alone (a dry run, the input check): the work
    // buffer is left untouched.
    RowOutput output = RowOutput::kStore;
    // kStore: where frames merged on several threads are left to be written (see
    // MergeSources::deferred); nullptr: the stream is whole when the rebuild returns.
    DeferredFrames* deferred = nullptr;
    PartPool* pool = nullptr;  // see MergeSources::pool
};

// The step that stopped a rebuild, so that a caller can tell which file to blame.
enum class RebuildStep { None, FirstMix, SecondMix, VideoWindow, Video };

struct RebuiltRow {
    std::int32_t result = kRowDone;
    RebuildStep failed = RebuildStep::None;
    bool merged = false;        // false on success: only the MIX files were opened
    std::int32_t frames = 0;
    std::uint32_t length = 0;   // the rebuilt stream at the work buffer's start, unpadded
    std::uint32_t padded = 0;   // the same padded with 0x00 to whole sectors
};

// The MIX files and the video's window a rebuild holds until its stream is stored. Released
// from the last up after a stop: the MIX files, then the video's window.
struct RowSources {
    TrackView original;
    MappedFile second_mix;
    MappedFile first_mix;

    // After a store: the video's window, the 1st MIX file, the 2nd; stops at the first
    // failing call and returns its code.
    [[nodiscard]] WinError release();
};

// Prints "Processing Video File" and opens one MIX file of a row (first: the 1st MIX file,
// whose messages speak of "the video file"). 0, or on failure (its message printed) -1 or the
// Windows code.
[[nodiscard]] std::int32_t open_mix_file(MappedFile& file, const char* name, bool first);

// Opens the row's MIX files, maps its video in the original, checks that it is one, merges it
// into the work buffer and pads it. A failed window is left for the caller to report.
[[nodiscard]] RebuiltRow rebuild_row(const RowRebuildInput& in, RowSources& held);

// Takes the next `padded` bytes of the area and returns where they start; when the area is too
// small, prints the message, leaves the area as it was and returns nothing.
[[nodiscard]] std::optional<std::uint32_t> place_in_area(VideoArea& area, std::uint32_t padded);

}  // namespace talv
