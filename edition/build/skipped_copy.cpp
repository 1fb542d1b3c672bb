/*
 * Lets the copy skip bytes the remix will overwrite, then mends the gap if the two disagree.
 * remix_rewritten_range gives the range to skip, uncovered_part cuts it down to what the remix's
 * real placement left out, and fill_uncovered copies that remainder from the original, window by
 * window. A range of length 0 means there is nothing to do.
 */
#include "edition/build/skipped_copy.h"

#include <algorithm>
#include <string>

#include "common/track_pair.h"

namespace talv {

namespace {

// Views of this size at a time: the missing part may be most of the old video area.
constexpr std::size_t kFillBytes = std::size_t{16} << 20;

// Both ranges are half open, so neighbours do not overlap: 100 to 200 and a write starting at 200
// share no byte.
bool overlaps(FileRange range, const WrittenRange& written) {
    return written.length != 0 && written.offset < range.offset + range.length &&
           range.offset < written.offset + written.length;
}

StepResult fill_failed(WinError code) {
    return {static_cast<int>(code),
            "the part of the track the remix did not write could not be copied (" +
                error_words(code) + ")"};
}

}  // namespace

WinError ScatteredWriteViews::map_view(Handle mapping, Access access, std::uint64_t offset,
                                      std::size_t length, std::uint8_t*& view) {
    const WinError code = m_inner.map_view(mapping, access, offset, length, view);
    if (code == kErrorSuccess && access == Access::ReadWrite) {
        m_inner.advise_scattered_reads(view, length);
    }
    return code;
}

FileRange remix_rewritten_range(bool writes_videos, std::uint32_t predicted_next) {
    // An end at or below the start gives an empty range, which also keeps the unsigned subtraction
    // from wrapping.
    if (!writes_videos || predicted_next <= kOldVideoAreaStart) return {};
    return {kOldVideoAreaStart, predicted_next - kOldVideoAreaStart};
}

FileRange uncovered_part(FileRange skipped, const RemixAreas& areas) {
    const std::uint64_t end = skipped.offset + skipped.length;
    // A placement that ended before the range covers none of it. With 100 to 200 skipped, an end
    // of 150 leaves 150 to 200, one of 90 leaves the whole range, and one of 200 leaves nothing.
    const std::uint64_t covered_to = std::max<std::uint64_t>(areas.old_area.next, skipped.offset);
    if (skipped.length == 0 || covered_to >= end) return {};
    return {covered_to, end - covered_to};
}

StepResult fill_uncovered(FileRange missing, const TrackPaths& tracks,
                          std::span<const WrittenRange> patch_written, bool patch_wrote_anywhere) {
    if (missing.length == 0) return {};
    if (patch_wrote_anywhere ||
        std::any_of(patch_written.begin(), patch_written.end(),
                    [missing](const WrittenRange& range) { return overlaps(missing, range); })) {
        return {-1, "the MIX files changed after the input check, and the remix placed its "
                    "videos elsewhere than the check did"};
    }
    TrackPair pair;
    if (WinError code = pair.open_files(tracks)) {
        return fill_failed(code);
    }
    if (WinError code = pair.map_hackable(0)) return fill_failed(code);
    Platform& os = platform();
    for (std::uint64_t at = missing.offset; at < missing.offset + missing.length;) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kFillBytes, missing.offset + missing.length - at));
        TrackView view;
        // The window's length counts from the granularity boundary below `at`.
        const std::size_t into = static_cast<std::size_t>(at % pair.granularity());
        // With a granularity of 64 KiB, at = 0x12345 gives into = 0x2345; the longer window still
        // holds count bytes from `at` on.
        if (WinError code = view.map_window(pair, static_cast<std::uint32_t>(at), into + count)) {
            return fill_failed(code);
        }
        os.store_to_view(view.hackable_view(), view.misalignment(),
                         {view.original_view() + view.misalignment(), count});
        if (WinError code = view.finish(true)) return fill_failed(code);
        at += count;
    }
    return {};
}

}  // namespace talv
