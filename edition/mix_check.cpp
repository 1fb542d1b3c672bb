#include "mix_check.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "check_hints.h"
#include "common/mapped_file.h"
#include "common/output.h"
#include "common/parallel_parts.h"
#include "common/platform.h"
#include "failure_words.h"
#include "mix/driver/mix_options.h"
#include "mix/driver/row_rebuild.h"
#include "mix/driver/video_table.h"
#include "mix/frames/frame_sizes.h"

namespace talv {

namespace {

constexpr unsigned kFirstFile = 1;
constexpr unsigned kSecondFile = 2;

// What the check of every row works with: its copies of the areas (it places videos as the
// remix does, and leaves no trace of that) and its own frame sizes.
struct MixCheck {
    MergeMode mode;
    const OriginalView& original;
    std::span<std::uint8_t> work;  // empty when it could not be had
    FrameSizes frame_sizes;
    VideoArea OldVideoArea = kOldVideoAreaAtStart;
    VideoArea NewVideoArea = kNewVideoAreaAtStart;
    PartPool threads{};  // every row's sizing
};

// The remix's message for a MIX file it could not open or map gives no cause, or the code
// alone, and ends without a line break; the check says what the code means (too many files
// open, out of memory ...). A missing file or folder is what "Unable to open" says already.
void say_code_words(std::int32_t result) {
    if (result <= 0) return;
    const std::string words = open_failure_words(static_cast<WinError>(result));
    if (!words.empty()) out_write("\n" + words);
}

// The remix's own steps for one row, up to (not including) the write into the track. Returns
// the files to blame.
[[nodiscard]] unsigned check_row(MixCheck& check, const VideoRecord& row,
                                 std::int32_t row_number) {
    const unsigned all = check.mode == MergeMode::kSecondMix ? kFirstFile | kSecondFile
                                                              : kFirstFile;
    const std::uint32_t granularity = platform().allocation_granularity();
    RowSources held;
    // Only the padded size is used: the work buffer is never written.
    const RebuiltRow rebuilt = rebuild_row({row, row_number, check.mode, check.original.mapping(),
                                            granularity, check.work, check.frame_sizes,
                                            RowOutput::kSizesOnly, nullptr, &check.threads},
                                           held);
    switch (rebuilt.failed) {
        case RebuildStep::None:
            break;
        case RebuildStep::FirstMix:
            say_code_words(rebuilt.result);
            return kFirstFile;
        case RebuildStep::SecondMix:
            say_code_words(rebuilt.result);
            return kSecondFile;
        case RebuildStep::VideoWindow:
            // The remix stops with the code alone; the check says which video it could not see.
            out_printf("%s while mapping the original track's video at 0x%08x!\n",
                       error_words(static_cast<WinError>(rebuilt.result)).c_str(),
                       row.iso_address);
            return all;
        case RebuildStep::Video:
            return all;
    }
    if (!rebuilt.merged) return 0;  // without the original, the MIX files are only opened
    VideoArea& area = row.new_area != 0 ? check.NewVideoArea : check.OldVideoArea;
    return place_in_area(area, rebuilt.padded) ? 0 : all;
}

}  // namespace

void check_mix_files(CheckReport& report, int mix_mode, const OriginalView& original) {
    VideoArea old_area = kOldVideoAreaAtStart;
    check_mix_files(report, mix_mode, original, old_area);
}

void check_mix_files(CheckReport& report, int mix_mode, const OriginalView& original,
                     VideoArea& old_area) {
    MixOptions options;
    options.bMergeSubsOnly = static_cast<std::uint8_t>(mix_mode == 1);
    options.bMergeSecondMix = static_cast<std::uint8_t>(mix_mode == 2);
    std::unique_ptr<std::uint8_t[]> work;
    if (original.is_open()) work.reset(new (std::nothrow) std::uint8_t[kWorkBufferSize]);
    MixCheck check{selected_merge_mode(options), original,
                   work ? std::span<std::uint8_t>(work.get(), kWorkBufferSize)
                        : std::span<std::uint8_t>(),
                   {}};

    // The rows are read as the remix will read them, from the table the program starts with.
    std::int32_t row_number = 0;
    for (const VideoRecord* row = aVideoLocations.data(); row->iso_address != 0;
         ++row, ++row_number) {
        auto check_this_row = [&check, row, row_number] {
            return check_row(check, *row, row_number);
        };
        if (check.mode == MergeMode::kSecondMix) {
            report.run({row->mix_file, row->subs_mix_file}, check_this_row);
        } else {
            const char* name = check.mode == MergeMode::kSubsOnly ? row->subs_mix_file
                                                                  : row->mix_file;
            report.run(name, [&check_this_row] { return check_this_row() == 0; });
        }
    }
    old_area = check.OldVideoArea;
}

}  // namespace talv
