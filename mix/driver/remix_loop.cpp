#include "remix_loop.h"

#include <memory>
#include <new>
#include <span>

#include "common/mapped_file.h"
#include "common/output.h"
#include "common/parallel_parts.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "mix/frames/frame_merger.h"
#include "page_writes.h"
#include "vid_file.h"
#include "video_stats.h"

namespace talv {

namespace {

constexpr std::uint32_t kOldVideoAreaSize = kOldVideoAreaEnd - kOldVideoAreaStart;
constexpr std::uint32_t kMegabyte = 0x100000;

std::int32_t as_result(WinError code) { return static_cast<std::int32_t>(code); }

}  // namespace

void print_remix_summary(std::uint32_t total, const VideoArea& old_area,
                         const VideoArea& new_area) {
    const std::uint32_t change =
        total > kOldVideoAreaSize ? total - kOldVideoAreaSize : kOldVideoAreaSize - total;
    out_printf("Original  video data takes up %9d bytes (%5d sectors).\n",
               static_cast<int>(kOldVideoAreaSize),
               static_cast<int>(kOldVideoAreaSize / kSectorSize));
    out_printf("Subtitled video data takes up %9d bytes (%5d sectors).\n", static_cast<int>(total),
               static_cast<int>(total / kSectorSize));
    out_printf("Size changed by %d MB.\n\n",
               static_cast<int>((static_cast<std::uint64_t>(change) + kMegabyte - 1) / kMegabyte));
    out_printf("Old video area in ISO - using %6d sectors out of %6d sectors.\n",
               static_cast<int>((old_area.next - kOldVideoAreaStart) / kSectorSize),
               static_cast<int>(kOldVideoAreaSize / kSectorSize));
    out_printf("New video area in ISO - using %6d sectors out of %6d sectors.\n\n",
               static_cast<int>((new_area.next - kNewVideoAreaStart) / kSectorSize),
               static_cast<int>((kNewVideoAreaEnd - kNewVideoAreaStart) / kSectorSize));
}

namespace {

// What every row of one loop works with, besides the run.
struct RemixLoop {
    Handle original_mapping;
    Handle hackable_mapping;
    std::span<std::uint8_t> work;
    PartPool& threads;        // every row's merge
    std::uint32_t total = 0;  // the padded lengths of the rows done so far
};

// Writes the padded stream at the row's new place through a write view of its own. A stream a
// merge shared out left to hand on (deferred) is compared piece by piece on the merge's threads,
// and each piece stored as soon as the pieces before it are. `stored` tells whether the bytes
// went in (a view that cannot be had stores none; a failed flush comes after them).
[[nodiscard]] WinError write_video(Handle hackable_mapping, std::uint32_t granularity,
                                   std::uint32_t iso_address,
                                   std::span<const std::uint8_t> padded,
                                   DeferredFrames& deferred, bool& stored) {
    stored = false;
    TrackView hackable;
    if (WinError code = hackable.map_single(hackable_mapping, Access::ReadWrite, granularity,
                                            iso_address, padded.size())) {
        return code;
    }
    // A re-run with unchanged inputs then dirties no page of the video. What differs goes in
    // through the seam, which may write it through the file rather than fault in every page.
    std::uint8_t* const view = hackable.hackable_view();
    const std::size_t region_at = hackable.misalignment();
    const PageStore store = view_page_store(view, region_at);
    const std::span<std::uint8_t> target(hackable.region(), padded.size());
    // The merge's threads compare the pages, a thread each piece, in parallel. Pages over a
    // hole of the track (a first run into a fresh draft) are compared with zeros, unread.
    const ZeroReads zeros = view_zero_reads(view, region_at);
    PageVerdicts verdicts(target, zeros);
    ChangedPageCopier copier(target, padded, store, verdicts.usable() ? &verdicts : nullptr,
                             zeros);
    deferred.write(
        [&verdicts, target, padded](std::size_t begin, std::size_t end) {
            verdicts.judge(target, padded, begin, end);
        },
        [&copier, padded](const std::uint8_t* end) {
            copier.copy_to(static_cast<std::size_t>(end - padded.data()));
        });
    (void)copier.finish();
    stored = true;
    return hackable.finish(true);
}

// Records the rebuilt stream in the row, then places it in the row's area, reports and writes
// it.
[[nodiscard]] std::int32_t store_video(RemixRun& run, RemixLoop& loop, VideoRecord& row,
                                       const RebuiltRow& rebuilt, DeferredFrames& deferred) {
    const MixOptions& options = run.options;
    row.frames = static_cast<std::uint32_t>(rebuilt.frames);
    row.size = rebuilt.length;

    if (options.bWriteVidFiles != 0 &&
        !write_vid_file(run.szVidFileName, loop.work.first(rebuilt.length))) {
        return kRowFailed;
    }

    loop.total += rebuilt.padded;
    VideoArea& area = row.new_area != 0 ? run.NewVideoArea : run.OldVideoArea;
    const std::optional<std::uint32_t> place = place_in_area(area, rebuilt.padded);
    if (!place) return kRowFailed;
    row.iso_address = *place;

    out_printf("Output: %4d frames, %8d bytes (%5d sectors), at ISO addr 0x%08x.\n\n",
               static_cast<int>(row.frames), static_cast<int>(rebuilt.padded),
               static_cast<int>(rebuilt.padded / kSectorSize), row.iso_address);

    if (options.bShowVideoStats != 0) print_video_stats(run.frame_sizes.view());
    if (options.bShowVideoGraph != 0) print_video_graph(run.frame_sizes.view());

    if (options.bWriteVideos == 0) return kRowDone;
    bool stored = false;
    const WinError code = write_video(loop.hackable_mapping, run.nAllocationGranularity,
                                      row.iso_address, loop.work.first(rebuilt.padded), deferred,
                                      stored);
    if (stored && row.new_area != 0) run.NewAreaWrittenEnd = row.iso_address + rebuilt.padded;
    return as_result(code);
}

// Rebuilds one video from its MIX files and its original, then stores it. kRowDone, or the
// result that stops the run.
[[nodiscard]] std::int32_t remix_row(RemixRun& run, RemixLoop& loop, VideoRecord& row,
                       std::int32_t row_number) {
    RowSources held;
    // The stream's bytes go to the track or to a .vid file; a dry run without .vid files
    // needs its sizes alone.
    const bool bytes_used = run.options.bWriteVideos != 0 || run.options.bWriteVidFiles != 0;
    // Bytes for the track alone may be compared on the merge's threads as they are stored; a
    // .vid file takes the whole stream before the row is placed. Dropped before the sources.
    DeferredFrames deferred;
    const bool defer = run.options.bWriteVideos != 0 && run.options.bWriteVidFiles == 0;
    const RebuiltRow rebuilt =
        rebuild_row({row, row_number, selected_merge_mode(run.options), loop.original_mapping,
                     run.nAllocationGranularity, loop.work, run.frame_sizes,
                     bytes_used ? RowOutput::kStore : RowOutput::kSizesOnly,
                     defer ? &deferred : nullptr, &loop.threads},
                    held);
    if (rebuilt.result != kRowDone) return rebuilt.result;
    if (std::int32_t result = store_video(run, loop, row, rebuilt, deferred)) return result;
    return as_result(held.release());
}

// Huge pages need a huge-page-aligned start to cover the whole buffer.
constexpr std::align_val_t kWorkBufferAlignment{std::size_t{2} << 20};

struct WorkBufferDelete {
    void operator()(std::uint8_t* work) const { ::operator delete[](work, kWorkBufferAlignment); }
};

}  // namespace

std::int32_t remix_videos(RemixRun& run, Handle original_mapping, Handle hackable_mapping) {
    // One buffer for every row: each of its pages is touched (and zeroed by the system) once.
    const std::unique_ptr<std::uint8_t[], WorkBufferDelete> work(
        new (kWorkBufferAlignment, std::nothrow) std::uint8_t[kWorkBufferSize]);
    if (!work) {
        out_printf("Cannot allocate memory for merging video data.\nAborting!\n");
        return kRowFailed;
    }
    PartPool threads;
    RemixLoop loop{original_mapping, hackable_mapping,
                   std::span<std::uint8_t>(work.get(), kWorkBufferSize), threads};
    advise_huge_pages(loop.work);
    std::int32_t row_number = 0;
    for (VideoRecord* row = run.aVideoLocations.data(); row->iso_address != 0; ++row) {
        if (std::int32_t result = remix_row(run, loop, *row, row_number)) return result;
        ++row_number;
    }
    print_remix_summary(loop.total, run.OldVideoArea, run.NewVideoArea);
    return 0;
}

}  // namespace talv
