#include "mix_check.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "common/mapped_file.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "mix/driver/mix_options.h"
#include "mix/driver/remix_loop.h"
#include "mix/driver/video_table.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/frame_sizes.h"
#include "scoped_restore.h"

namespace talv {

namespace {

constexpr std::uint32_t kMegabyte = 0x100000;

constexpr unsigned kFirstFile = 1;
constexpr unsigned kSecondFile = 2;

struct RowCheck {
    const VideoRecord& row;
    int row_number;
    bool second_mix;
    const OriginalView& original;
    std::span<std::uint8_t> work;  // empty when it could not be had
    VideoArea& area;               // a copy of the row's area: the check places videos too
};

// Steps of the remix loop for one row, up to (not including) the write into the track.
// Returns the files to blame.
unsigned check_row(const RowCheck& check) {
    const VideoRecord& row = check.row;
    const char* first_name = g_bMergeSubsOnly != 0 ? row.subs_mix_file : row.mix_file;
    const unsigned all = check.second_mix ? kFirstFile | kSecondFile : kFirstFile;
    MappedFile first_mix;
    MappedFile second_mix;
    if (open_mix_file(first_mix, first_name, true) != 0) return kFirstFile;
    if (check.second_mix && open_mix_file(second_mix, row.subs_mix_file, false) != 0) {
        return kSecondFile;
    }
    if (!check.original.is_open()) return 0;
    if (check.work.empty()) {
        out_printf("Cannot allocate memory for merging video data.\nAborting!\n");
        return all;
    }

    const std::uint32_t granularity = platform().allocation_granularity();
    const std::uint32_t misalignment = row.iso_address % granularity;
    TrackView view;  // read-only: its release has nothing to flush
    if (WinError code = view.map_single(check.original.mapping(), Access::Read, granularity,
                                        row.iso_address,
                                        granularity + kWorkBufferSize - misalignment)) {
        out_printf("Windows error %d while mapping the original track's video at 0x%08x!\n",
                   static_cast<int>(code), row.iso_address);
        return all;
    }
    const std::span<const std::uint8_t> video(view.region(), view.region_length());
    if (video[4] != 0xFF || video[5] != 0xFF) {
        out_printf("Looks like the data in the Talvoren ISO for section %d isn't really a video!\n",
                   check.row_number);
        return all;
    }

    std::uint8_t* const work_start = check.work.data();
    std::uint8_t* const work_end = work_start + check.work.size();
    const MergedVideo merged = merge_video_frames(
        check.work, {video, first_mix.bytes(),
                     check.second_mix ? second_mix.bytes() : std::span<const std::uint8_t>(),
                     static_cast<std::int32_t>(row.frames), selected_merge_mode()});
    if (merged.frames <= 0) return all;
    std::uint8_t* const padded_end = pad_video_stream(work_start, work_end, merged.stream_end);
    if (padded_end == nullptr) return all;

    const auto padded = static_cast<std::uint64_t>(padded_end - work_start);
    const std::uint64_t next = check.area.next + padded;
    if (next > check.area.end) {
        out_printf("Not enough space on the ISO for the video, need another %d MB!",
                   static_cast<int>((next - check.area.end + kMegabyte - 1) / kMegabyte));
        return all;
    }
    check.area.next = static_cast<std::uint32_t>(next);
    return 0;
}

}  // namespace

void check_mix_files(CheckReport& report, int mix_mode, const OriginalView& original) {
    // The remix picks its files and its merge mode from its flags; the check sets them for its
    // mode and puts the real run's back.
    const ScopedRestore subs_only_flag(g_bMergeSubsOnly, static_cast<std::uint8_t>(mix_mode == 1));
    const ScopedRestore second_mix_flag(g_bMergeSecondMix, static_cast<std::uint8_t>(mix_mode == 2));
    const bool second_mix = mix_mode == 2;
    std::unique_ptr<std::uint8_t[]> work;
    if (original.is_open()) work.reset(new (std::nothrow) std::uint8_t[kWorkBufferSize]);
    const std::span<std::uint8_t> work_span =
        work ? std::span<std::uint8_t>(work.get(), kWorkBufferSize) : std::span<std::uint8_t>();

    // The rows are read as the remix will read them (it rewrites them only as it places the
    // videos); the areas are the check's own, so the real run's are left alone.
    VideoArea old_area{kOldVideoAreaStart, kOldVideoAreaStart, kOldVideoAreaEnd};
    VideoArea new_area{kNewVideoAreaStart, kNewVideoAreaStart, kNewVideoAreaEnd};
    int row_number = 0;
    for (const VideoRecord* row = aVideoLocations; row->iso_address != 0; ++row, ++row_number) {
        const RowCheck check{*row, row_number, second_mix, original, work_span,
                             row->new_area != 0 ? new_area : old_area};
        if (second_mix) {
            report.run({row->mix_file, row->subs_mix_file}, [&check] { return check_row(check); });
        } else {
            const char* name = mix_mode == 1 ? row->subs_mix_file : row->mix_file;
            report.run(name, [&check] { return check_row(check) == 0; });
        }
    }
    release_frame_sizes();
}

}  // namespace talv
