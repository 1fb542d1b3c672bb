#include "remix_loop.h"

#include <memory>
#include <new>
#include <span>

#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "mapped_file.h"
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

std::int32_t as_result(WinError code) { return static_cast<std::int32_t>(code); }

// A single view by the window rule, with the granularity the track setup kept.
WinError map_track_view(Handle mapping, Access access, std::uint32_t start, std::size_t count,
                        SingleView& view) {
    TrackPair granularity_only;
    granularity_only.granularity = g_nAllocationGranularity;
    return map_single_view(granularity_only, mapping, access, start, count, view);
}

// The 1st MIX file's messages speak of "the video file"; the 2nd's name the file.
bool open_mix_file(MappedFile& file, const char* name, bool first, std::int32_t& result) {
    out_printf("Processing Video File \"%s\".\n", name);
    WinError code = kErrorSuccess;
    switch (file.open(name, code)) {
        case MappedFile::Step::None:
            return true;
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
            result = -1;
            return false;
        case MappedFile::Step::Mapping:
            out_printf("Windows error %d!\nAborting!", as_result(code));
            break;
        case MappedFile::Step::View:
            break;  // like every failed view: the Windows code, no message
    }
    result = as_result(code);
    return false;
}

}  // namespace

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

// What one row holds open; released in this order after a stop.
struct RowHoldings {
    MappedFile first_mix;
    MappedFile second_mix;
    SingleView hackable;
    SingleView original;

    void release() {
        first_mix.close();
        second_mix.close();
        unmap_single_view(hackable, true);
        unmap_single_view(original, false);
    }
};

// One row, steps 1 to 15. Returns false to stop, with result set.
bool remix_row(VideoRecord& row, std::int32_t row_number, Handle original_mapping,
               Handle hackable_mapping, std::span<std::uint8_t> work, std::uint32_t& total,
               RowHoldings& held, std::int32_t& result) {
    const bool second_mix = g_bMergeSubsOnly == 0 && g_bMergeSecondMix != 0;
    const char* first_name = g_bMergeSubsOnly != 0 ? row.subs_mix_file : row.mix_file;
    if (!open_mix_file(held.first_mix, first_name, true, result)) return false;
    if (second_mix && !open_mix_file(held.second_mix, row.subs_mix_file, false, result)) {
        return false;
    }

    // At least 64 MB of the video in view, whatever its misalignment.
    const std::uint32_t misalignment = row.iso_address % g_nAllocationGranularity;
    if (WinError code = map_track_view(original_mapping, Access::Read, row.iso_address,
                                       g_nAllocationGranularity + kWorkBufferSize - misalignment,
                                       held.original)) {
        result = as_result(code);
        return false;
    }
    const std::span<const std::uint8_t> video(held.original.region(),
                                              held.original.region_length());
    if (video[4] != 0xFF || video[5] != 0xFF) {
        out_printf("Looks like the data in the Talvoren ISO for section %d isn't really a video!\n",
                   static_cast<int>(row_number));
        result = -1;
        return false;
    }

    std::uint8_t* stream_end = nullptr;
    const std::int32_t frames =
        merge_video_frames(work.data(), work.data() + work.size(), &stream_end, video,
                           held.first_mix.bytes(),
                           second_mix ? held.second_mix.bytes() : std::span<const std::uint8_t>(),
                           static_cast<std::int32_t>(row.frames));
    if (frames <= 0) {
        result = -1;
        return false;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(stream_end - work.data());
    row.frames = static_cast<std::uint32_t>(frames);
    row.size = length;

    if (g_bWriteVidFiles != 0 && !write_vid_file(work.first(length))) {
        result = -1;
        return false;
    }

    std::uint8_t* const padded_end = pad_video_stream(work.data(), work.data() + work.size(), stream_end);
    if (padded_end == nullptr) {
        result = -1;
        return false;
    }
    const std::uint32_t padded = static_cast<std::uint32_t>(padded_end - work.data());
    total += padded;

    VideoArea& area = row.new_area != 0 ? g_NewVideoArea : g_OldVideoArea;
    row.iso_address = area.next;
    const std::uint64_t next = static_cast<std::uint64_t>(area.next) + padded;
    area.next = static_cast<std::uint32_t>(next);
    if (next > area.end) {
        out_printf("Not enough space on the ISO for the video, need another %d MB!",
                   static_cast<int>((next - area.end + kMegabyte - 1) / kMegabyte));
        result = -1;
        return false;
    }

    out_printf("Output: %4d frames, %8d bytes (%5d sectors), at ISO addr 0x%08x.\n\n",
               static_cast<int>(row.frames), static_cast<int>(padded),
               static_cast<int>(padded / kSectorSize), row.iso_address);

    if (g_bShowVideoStats != 0) show_video_stats();
    if (g_bShowVideoGraph != 0) show_video_graph();

    if (g_bWriteVideos != 0) {
        if (WinError code = map_track_view(hackable_mapping, Access::ReadWrite, row.iso_address,
                                           padded, held.hackable)) {
            result = as_result(code);
            return false;
        }
        // A re-run with unchanged inputs then dirties no page of the video.
        (void)copy_changed_pages({held.hackable.region(), padded}, work.first(padded));
        if (WinError code = unmap_single_view(held.hackable, true)) {
            result = as_result(code);
            return false;
        }
    }

    WinError code = unmap_single_view(held.original, false);
    if (code == kErrorSuccess) code = held.first_mix.close();
    if (code == kErrorSuccess && second_mix) code = held.second_mix.close();
    if (code != kErrorSuccess) {
        result = as_result(code);
        return false;
    }
    return true;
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
        return -1;
    }
    advise_huge_pages({work.get(), kWorkBufferSize});
    std::int32_t result = -1;
    std::uint32_t total = 0;
    std::int32_t row_number = 0;
    RowHoldings held;

    bool completed = true;
    for (VideoRecord* row = aVideoLocations; row->iso_address != 0; ++row) {
        if (!remix_row(*row, row_number, original_mapping, hackable_mapping,
                       std::span<std::uint8_t>(work.get(), kWorkBufferSize), total, held, result)) {
            completed = false;
            break;
        }
        ++row_number;
    }
    if (completed) {
        result = 0;
        print_remix_summary(total);
    }
    held.release();
    return result;
}

}  // namespace talv
