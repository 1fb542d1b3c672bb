// The input check's walk of the MIX files: each row rebuilt by the remix's own steps into a
// heap buffer, sizes only, and placed in copies of the areas.
#include <cstdint>
#include <new>
#include <span>

#include "common/parallel_parts.h"
#include "mix/check.h"
#include "mix/driver/row_rebuild.h"
#include "mix/frames/frame_sizes.h"

namespace talv {

namespace {

constexpr unsigned kFirstFile = 1;
constexpr unsigned kSecondFile = 2;

}  // namespace

// Its copies of the areas (it places videos as the remix does, and leaves no trace of that)
// and its own frame sizes.
struct MixFilesCheck::State {
    MergeMode mode;
    Handle original_mapping;
    std::unique_ptr<std::uint8_t[]> work;  // null when it could not be had
    FrameSizes frame_sizes;
    VideoArea OldVideoArea = kOldVideoAreaAtStart;
    VideoArea NewVideoArea = kNewVideoAreaAtStart;
    PartPool threads{};  // every row's sizing
};

MixFilesCheck::MixFilesCheck(int mix_mode, Handle original_mapping) : m_state(new State{}) {
    MixOptions options;
    options.bMergeSubsOnly = static_cast<std::uint8_t>(mix_mode == 1);
    options.bMergeSecondMix = static_cast<std::uint8_t>(mix_mode == 2);
    m_state->mode = selected_merge_mode(options);
    m_state->original_mapping = original_mapping;
    if (original_mapping != kNoHandle) {
        m_state->work.reset(new (std::nothrow) std::uint8_t[kWorkBufferSize]);
    }
}

MixFilesCheck::~MixFilesCheck() = default;

int MixFilesCheck::rows() const {
    int count = 0;
    while (aVideoLocations[static_cast<std::size_t>(count)].iso_address != 0) ++count;
    return count;
}

const char* MixFilesCheck::first_file(int row) const {
    const VideoRecord& record = aVideoLocations[static_cast<std::size_t>(row)];
    return m_state->mode == MergeMode::kSubsOnly ? record.subs_mix_file : record.mix_file;
}

const char* MixFilesCheck::second_file(int row) const {
    if (m_state->mode != MergeMode::kSecondMix) return nullptr;
    return aVideoLocations[static_cast<std::size_t>(row)].subs_mix_file;
}

std::uint32_t MixFilesCheck::old_area_next() const { return m_state->OldVideoArea.next; }

MixRowResult MixFilesCheck::check_row(int row_number) {
    State& check = *m_state;
    const VideoRecord& row = aVideoLocations[static_cast<std::size_t>(row_number)];
    const unsigned all = check.mode == MergeMode::kSecondMix ? kFirstFile | kSecondFile
                                                              : kFirstFile;
    const std::uint32_t granularity = platform().allocation_granularity();
    const std::span<std::uint8_t> work =
        check.work ? std::span<std::uint8_t>(check.work.get(), kWorkBufferSize)
                   : std::span<std::uint8_t>();
    RowSources held;
    // Only the padded size is used: the work buffer is never written.
    const RebuiltRow rebuilt = rebuild_row({row, row_number, check.mode, check.original_mapping,
                                            granularity, work, check.frame_sizes,
                                            RowOutput::kSizesOnly, nullptr, &check.threads},
                                           held);
    switch (rebuilt.failed) {
        case RebuildStep::None:
            break;
        case RebuildStep::FirstMix:
            return {kFirstFile, MixRowStop::kMixFile, rebuilt.result, 0};
        case RebuildStep::SecondMix:
            return {kSecondFile, MixRowStop::kMixFile, rebuilt.result, 0};
        case RebuildStep::VideoWindow:
            return {all, MixRowStop::kVideoWindow, rebuilt.result, row.iso_address};
        case RebuildStep::Video:
            return {all, MixRowStop::kOther, rebuilt.result, 0};
    }
    if (!rebuilt.merged) return {};  // without the original, the MIX files are only opened
    VideoArea& area = row.new_area != 0 ? check.NewVideoArea : check.OldVideoArea;
    if (place_in_area(area, rebuilt.padded)) return {};
    return {all, MixRowStop::kOther, kRowFailed, 0};
}

}  // namespace talv
