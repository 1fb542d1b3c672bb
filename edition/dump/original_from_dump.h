// The original track taken from a player's dump: the user data of its data track, from INDEX 01
// on. Where no original is there yet it is written new under a draft name, to take the
// original's name once the run says so; where one is there, it must be the same bytes. Past the
// original's length the data track holds its postgap, whose user data must be zero.
#pragma once

#include <cstdint>
#include <span>

#include "common/draft_file.h"
#include "common/platform.h"
#include "edition/run/edition_paths.h"
#include "edition/run/failure_words.h"

namespace talv {

// Where the original is written until it is whole and checked.
inline constexpr char kOriginalDraftPath[] = "../english-cd/talvoren02.iso.original.draft";

class OriginalFromDump {
public:
    // original_bytes: the original's length (a test's stand-in may be shorter).
    explicit OriginalFromDump(std::uint64_t original_bytes = kOriginalTrackBytes);
    ~OriginalFromDump();
    OriginalFromDump(const OriginalFromDump&) = delete;
    OriginalFromDump& operator=(const OriginalFromDump&) = delete;

    // Looks for the original: one there is held read-only, to be compared; none there makes
    // the draft new. Why not, said in words that finish "... stopped: <why>".
    [[nodiscard]] StepResult begin();

    // The dump's user data, in order from the data track's INDEX 01, in any pieces. A failed
    // write or read is its code; what differs is kept for finish().
    [[nodiscard]] WinError take(std::span<const std::uint8_t> user);

    // After the last piece: nothing when the dump's data track is the original (written whole
    // to the draft, or the same as the one there) and its postgap is zero; otherwise why not,
    // naming the first sector that differs or holds data.
    [[nodiscard]] StepResult finish();

    // True when begin() found no original, so the run writes it.
    [[nodiscard]] bool writes() const { return m_there == kNoHandle; }

    // True when the postgap held data: the dump's data track is longer than the original's.
    // finish() then leaves the draft closed, whole as far as the original's length, so that
    // what the track is can be read from it by its name.
    [[nodiscard]] bool data_past_original() const { return m_firstPostgapData != UINT64_MAX; }

    // The draft, once finish() passed: renamed to the original's name.
    [[nodiscard]] WinError commit();

private:
    [[nodiscard]] WinError compare(std::span<const std::uint8_t> user);

    std::uint64_t m_size;  // the original's length
    DraftFile m_draft;
    Handle m_there = kNoHandle;   // the original that was there, held
    std::uint64_t m_thereSize = 0;
    std::uint64_t m_taken = 0;    // bytes of user data so far
    std::uint64_t m_firstDiffering = UINT64_MAX;  // offset of the first byte unlike the original's
    std::uint64_t m_firstPostgapData = UINT64_MAX;  // offset of the first non-zero postgap byte
};

}  // namespace talv
