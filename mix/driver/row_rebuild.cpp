/*
 * Rebuilds one table row in the work buffer from its MIX files and the mapped original, and hands
 * out the place a rebuilt video takes in an area. rebuild_row stops at the first step that fails
 * and returns that step with the result; what it has opened by then stays in the caller's
 * RowSources. place_in_area is a separate call because it needs the padded length, which is known
 * only after the rebuild.
 */
#include "row_rebuild.h"

#include "common/output.h"
#include "common/parallel_parts.h"
#include "video_start_check.h"

namespace talv {

namespace {

constexpr std::uint32_t kMegabyte = 0x100000;

// More threads than this gain little: the walks then wait on memory, not on each other.
constexpr unsigned kMaxMergeThreads = 8;

std::int32_t as_result(WinError code) { return static_cast<std::int32_t>(code); }

// The messages for each failed step of opening a MIX file: the 1st file's speak of "the video
// file", the 2nd's name the file.
[[nodiscard]] std::int32_t report_open_failure(MappedFile::Opened opened, const char* name, bool first) {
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
            // No Windows call failed here, so the result is the plain -1 and opened.code is not
            // used.
            return kRowFailed;
        case MappedFile::Step::Mapping:
            out_printf("Windows error %d!\nAborting!", as_result(opened.code));
            break;
        case MappedFile::Step::View:
            break;  // like every failed view: the Windows code, no message
    }
    return as_result(opened.code);
}

RebuiltRow stopped(std::int32_t result, RebuildStep step) { return {result, step}; }

// The video's bytes, from ISO offset iso, must start like a frame.
[[nodiscard]] bool looks_like_video(std::span<const std::uint8_t> video, std::uint32_t iso,
                                    std::int32_t row_number) {
    if (starts_like_a_video(video, iso)) return true;
    out_printf("Looks like the data in the Talvoren ISO for section %d isn't really a video!\n",
               static_cast<int>(row_number));
    return false;
}

}  // namespace

WinError RowSources::release() {
    WinError code = original.finish(false);
    if (code == kErrorSuccess) code = first_mix.close();
    // Closing a file that was never opened calls nothing.
    if (code == kErrorSuccess) code = second_mix.close();
    return code;
}

std::int32_t open_mix_file(MappedFile& file, const char* name, bool first) {
    out_printf("Processing Video File \"%s\".\n", name);
    return report_open_failure(file.open(name), name, first);
}

RebuiltRow rebuild_row(const RowRebuildInput& in, RowSources& held) {
    const VideoRecord& row = in.row;
    const bool use_second = in.mode == MergeMode::kSecondMix;
    // A subtitles-only run opens the subtitle file in the first place, so it is held in first_mix
    // and its failures read as those of "the video file".
    const char* first_name = in.mode == MergeMode::kSubsOnly ? row.subs_mix_file : row.mix_file;
    if (std::int32_t result = open_mix_file(held.first_mix, first_name, true)) {
        return stopped(result, RebuildStep::FirstMix);
    }
    if (use_second) {
        if (std::int32_t result = open_mix_file(held.second_mix, row.subs_mix_file, false)) {
            return stopped(result, RebuildStep::SecondMix);
        }
    }
    // Success with merged still false: the caller must test merged before it uses the frames or
    // lengths, which are 0 here.
    if (in.original_mapping == kNoHandle) return {};
    // Tested only now, so a run that just opens the MIX files can come without a work buffer.
    if (in.work.empty()) {
        out_printf("Cannot allocate memory for merging video data.\nAborting!\n");
        return stopped(kRowFailed, RebuildStep::Video);
    }

    // At least 64 MB of the video in view, whatever its misalignment.
    const std::uint32_t misalignment = row.iso_address % in.granularity;
    // Misalignment and length together come to one granule plus 64 MB. With a granularity of
    // 0x10000, a video at 0x129000 is misaligned by 0x9000, so 0x4007000 bytes are asked for.
    if (WinError code = held.original.map_single(
            in.original_mapping, Access::Read, in.granularity, row.iso_address,
            in.granularity + kWorkBufferSize - misalignment)) {
        return stopped(as_result(code), RebuildStep::VideoWindow);
    }
    // Points into the mapped window, so held.original must stay mapped while the merge reads from
    // it.
    const std::span<const std::uint8_t> video(held.original.region(),
                                              held.original.region_length());
    if (!looks_like_video(video, row.iso_address, in.row_number)) {
        return stopped(kRowFailed, RebuildStep::Video);
    }

    const MergedVideo merged = merge_video_frames(
        in.work,
        {video, held.first_mix.bytes(),
         use_second ? held.second_mix.bytes() : std::span<const std::uint8_t>(),
         static_cast<std::int32_t>(row.frames), in.mode, in.output, usable_threads(kMaxMergeThreads),
         in.deferred, in.pool},
        in.frame_sizes);
    // A count of 0 fails as well, so a row returned as merged has at least one frame.
    if (merged.frames <= 0) return stopped(kRowFailed, RebuildStep::Video);
    std::uint8_t* const work_start = in.work.data();
    std::uint8_t* const padded_end =
        pad_video_stream(work_start, work_start + in.work.size(), merged.stream_end, in.output);
    if (padded_end == nullptr) return stopped(kRowFailed, RebuildStep::Video);
    // Both lengths are distances from the buffer's start, so a sizes-only run gets them without a
    // byte being stored.
    return {kRowDone, RebuildStep::None, true, merged.frames,
            static_cast<std::uint32_t>(merged.stream_end - work_start),
            static_cast<std::uint32_t>(padded_end - work_start)};
}

std::optional<std::uint32_t> place_in_area(VideoArea& area, std::uint32_t padded) {
    // Summed in 64 bits, so a large length cannot wrap round and seem to fit.
    const std::uint64_t next = static_cast<std::uint64_t>(area.next) + padded;
    // A video that ends exactly at area.end still fits, as end is the first byte past the area.
    if (next > area.end) {
        // Rounded up to whole megabytes: 1 byte too many asks for 1 MB, 0x100001 bytes for 2.
        out_printf("Not enough space on the ISO for the video, need another %d MB!",
                   static_cast<int>((next - area.end + kMegabyte - 1) / kMegabyte));
        return std::nullopt;
    }
    const std::uint32_t place = area.next;
    // The cast loses nothing: next is at most area.end, itself 32 bits wide.
    area.next = static_cast<std::uint32_t>(next);
    return place;
}

}  // namespace talv
