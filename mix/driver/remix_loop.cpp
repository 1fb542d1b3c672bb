#include "remix_loop.h"

#include <memory>
#include <new>
#include <span>

#include "common/mapped_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "mix/frames/frame_merger.h"
#include "mix_options.h"
#include "page_writes.h"
#include "vid_file.h"
#include "video_stats.h"
#include "video_table.h"

namespace talv {

namespace {

constexpr std::uint32_t kOldVideoAreaSize = kOldVideoAreaEnd - kOldVideoAreaStart;
constexpr std::uint32_t kMegabyte = 0x100000;

// A row's result, as the run's exit value will be: done, a check failed (its message printed),
// or the Windows code of a failed call.
constexpr std::int32_t kRowDone = 0;
constexpr std::int32_t kRowFailed = -1;

std::int32_t as_result(WinError code) { return static_cast<std::int32_t>(code); }

// The messages for each failed step of opening a MIX file: the 1st file's speak of "the video
// file", the 2nd's name the file.
std::int32_t report_open_failure(MappedFile::Opened opened, const char* name, bool first) {
    switch (opened.failed) {
        case MappedFile::Step::None:
            return kRowDone;
        case MappedFile::Step::Open:
            if (first) {
                out_printf("Unable to open video file for reading!\nAborting!");
            } else {
                out_printf("Unable to open file \"%s\" for reading!\nAborting!", name);
            }
            break;
        case MappedFile::Step::Size:
            if (first) {
                out_printf("Unable to find size of video file!\nAborting!");
            } else {
                out_printf("Unable to find size of file \"%s\"!\nAborting!", name);
            }
            break;
        case MappedFile::Step::BadSize:
            if (first) {
                out_printf("Video file has a bad file size!\nAborting!");
            } else {
                out_printf("File \"%s\" has a bad file size!\nAborting!", name);
            }
            return kRowFailed;
        case MappedFile::Step::Mapping:
            out_printf("Windows error %d!\nAborting!", as_result(opened.code));
            break;
        case MappedFile::Step::View:
            break;  // like every failed view: the Windows code, no message
    }
    return as_result(opened.code);
}

}  // namespace

std::int32_t open_mix_file(MappedFile& file, const char* name, bool first) {
    out_printf("Processing Video File \"%s\".\n", name);
    return report_open_failure(file.open(name), name, first);
}

void print_remix_summary(std::uint32_t total) {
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
               static_cast<int>((g_OldVideoArea.next - kOldVideoAreaStart) / kSectorSize),
               static_cast<int>(kOldVideoAreaSize / kSectorSize));
    out_printf("New video area in ISO - using %6d sectors out of %6d sectors.\n\n",
               static_cast<int>((g_NewVideoArea.next - kNewVideoAreaStart) / kSectorSize),
               static_cast<int>((kNewVideoAreaEnd - kNewVideoAreaStart) / kSectorSize));
}

namespace {

// What every row of one run works with.
struct RemixRun {
    Handle original_mapping;
    Handle hackable_mapping;
    std::span<std::uint8_t> work;
    MergeMode mode;
    std::uint32_t total = 0;  // the padded lengths of the rows done so far
};

// Takes the next padded place of the row's area for it. False, with the message printed, when
// the area is full.
bool place_in_area(VideoRecord& row, std::uint32_t padded) {
    VideoArea& area = row.new_area != 0 ? g_NewVideoArea : g_OldVideoArea;
    row.iso_address = area.next;
    const std::uint64_t next = static_cast<std::uint64_t>(area.next) + padded;
    area.next = static_cast<std::uint32_t>(next);
    if (next > area.end) {
        out_printf("Not enough space on the ISO for the video, need another %d MB!",
                   static_cast<int>((next - area.end + kMegabyte - 1) / kMegabyte));
        return false;
    }
    return true;
}

// Writes the padded stream at the row's new place through a write view of its own.
WinError write_video(Handle hackable_mapping, std::uint32_t iso_address,
                     std::span<const std::uint8_t> padded) {
    TrackView hackable;
    if (WinError code = hackable.map_single(hackable_mapping, Access::ReadWrite,
                                            g_nAllocationGranularity, iso_address,
                                            padded.size())) {
        return code;
    }
    // A re-run with unchanged inputs then dirties no page of the video.
    (void)copy_changed_pages({hackable.region(), padded.size()}, padded);
    return hackable.finish(true);
}

// Records the rebuilt stream in the row, then pads, places, reports and writes it.
std::int32_t store_video(RemixRun& run, VideoRecord& row, const MergedVideo& merged) {
    const std::uint32_t length = static_cast<std::uint32_t>(merged.stream_end - run.work.data());
    row.frames = static_cast<std::uint32_t>(merged.frames);
    row.size = length;

    if (g_bWriteVidFiles != 0 && !write_vid_file(run.work.first(length))) return kRowFailed;

    std::uint8_t* const padded_end =
        pad_video_stream(run.work.data(), run.work.data() + run.work.size(), merged.stream_end);
    if (padded_end == nullptr) return kRowFailed;
    const std::uint32_t padded = static_cast<std::uint32_t>(padded_end - run.work.data());
    run.total += padded;
    if (!place_in_area(row, padded)) return kRowFailed;

    out_printf("Output: %4d frames, %8d bytes (%5d sectors), at ISO addr 0x%08x.\n\n",
               static_cast<int>(row.frames), static_cast<int>(padded),
               static_cast<int>(padded / kSectorSize), row.iso_address);

    if (g_bShowVideoStats != 0) show_video_stats();
    if (g_bShowVideoGraph != 0) show_video_graph();

    if (g_bWriteVideos == 0) return kRowDone;
    return as_result(write_video(run.hackable_mapping, row.iso_address, run.work.first(padded)));
}

// Rebuilds one video from its MIX files and its original, then stores it. kRowDone, or the
// result that stops the run.
std::int32_t remix_row(RemixRun& run, VideoRecord& row, std::int32_t row_number) {
    // Released from the last up after a stop: the MIX files, then the video's window.
    TrackView original;
    MappedFile second_mix;
    MappedFile first_mix;

    const bool use_second = run.mode == MergeMode::kSecondMix;
    const char* first_name = run.mode == MergeMode::kSubsOnly ? row.subs_mix_file : row.mix_file;
    if (std::int32_t result = open_mix_file(first_mix, first_name, true)) return result;
    if (use_second) {
        if (std::int32_t result = open_mix_file(second_mix, row.subs_mix_file, false)) {
            return result;
        }
    }

    // At least 64 MB of the video in view, whatever its misalignment.
    const std::uint32_t misalignment = row.iso_address % g_nAllocationGranularity;
    if (WinError code = original.map_single(
            run.original_mapping, Access::Read, g_nAllocationGranularity, row.iso_address,
            g_nAllocationGranularity + kWorkBufferSize - misalignment)) {
        return as_result(code);
    }
    const std::span<const std::uint8_t> video(original.region(), original.region_length());
    if (video[4] != 0xFF || video[5] != 0xFF) {
        out_printf("Looks like the data in the Talvoren ISO for section %d isn't really a video!\n",
                   static_cast<int>(row_number));
        return kRowFailed;
    }

    const MergedVideo merged = merge_video_frames(
        run.work, {video, first_mix.bytes(),
                   use_second ? second_mix.bytes() : std::span<const std::uint8_t>(),
                   static_cast<std::int32_t>(row.frames), run.mode});
    if (merged.frames <= 0) return kRowFailed;
    if (std::int32_t result = store_video(run, row, merged)) return result;

    WinError code = original.finish(false);
    if (code == kErrorSuccess) code = first_mix.close();
    if (code == kErrorSuccess && use_second) code = second_mix.close();
    return as_result(code);
}

}  // namespace

namespace {

// Huge pages need a huge-page-aligned start to cover the whole buffer.
constexpr std::align_val_t kWorkBufferAlignment{std::size_t{2} << 20};

struct WorkBufferDelete {
    void operator()(std::uint8_t* work) const { ::operator delete[](work, kWorkBufferAlignment); }
};

}  // namespace

std::int32_t remix_videos(Handle original_mapping, Handle hackable_mapping) {
    // One buffer for every row: each of its pages is touched (and zeroed by the system) once.
    const std::unique_ptr<std::uint8_t[], WorkBufferDelete> work(
        new (kWorkBufferAlignment, std::nothrow) std::uint8_t[kWorkBufferSize]);
    if (!work) {
        out_printf("Cannot allocate memory for merging video data.\nAborting!\n");
        return kRowFailed;
    }
    RemixRun run{original_mapping, hackable_mapping,
                 std::span<std::uint8_t>(work.get(), kWorkBufferSize), selected_merge_mode()};
    advise_huge_pages(run.work);
    std::int32_t row_number = 0;
    for (VideoRecord* row = aVideoLocations; row->iso_address != 0; ++row) {
        if (std::int32_t result = remix_row(run, *row, row_number)) return result;
        ++row_number;
    }
    print_remix_summary(run.total);
    return 0;
}

}  // namespace talv
