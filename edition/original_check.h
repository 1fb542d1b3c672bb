// Step 1: the original track must be the 2048-byte-sector data track the kit was made for.
#pragma once

#include "track_crc.h"

#include <cstdint>

#include "common/mapped_file.h"
#include "common/parallel_parts.h"
#include "common/platform.h"
#include "failure_words.h"

namespace talv {

// The new video area begins where the original's data ends.
inline constexpr std::uint64_t kOriginalTrackBytes = 0x15C46000;
inline constexpr std::uint64_t kRawSectorBytes = 2352;

// Checks the form, size and content of "../english-cd/talvoren02.iso.original" (every place
// the programs check; see original_places.h), printing a message and the likely cause for a
// track it refuses and a note for one with a zero postgap, and takes its CRC32 into crc. Reads
// the file that `held` holds (Platform::hold_file), never the name again.
[[nodiscard]] StepResult check_original_track(Handle held, std::uint32_t& crc);
// The same, leaving the CRC of each block of the track's kOriginalTrackBytes in `blocks` too.
[[nodiscard]] StepResult check_original_track(Handle held, std::uint32_t& crc, BlockCrcs& blocks);

// check_original_track in two halves, so that the CRC's reads (its long part) can run beside
// other work: begin() checks the form, size and content, printing as check_original_track
// does, and starts the reads on threads of their own; end() waits for them and prints the CRC
// line. Nothing printed between the two may come before that line: the caller holds it back.
class OriginalTrackCheck {
public:
    explicit OriginalTrackCheck(Handle held) : m_held(held) {}
    ~OriginalTrackCheck();  // waits for reads still running
    OriginalTrackCheck(const OriginalTrackCheck&) = delete;
    OriginalTrackCheck& operator=(const OriginalTrackCheck&) = delete;

    [[nodiscard]] StepResult begin();
    // After a begin() that did not stop: the CRC and the block table, from the view where a
    // read failed (which faults as a view does), and the CRC line printed.
    void end(std::uint32_t& crc, BlockCrcs& blocks);

private:
    [[nodiscard]] bool reads_whole();  // waits for the reads

    Handle m_held;
    MappedFile m_track;
    BlockReads m_pass;
    BackgroundTask m_reader;
    bool m_whole = false;  // the reads gave every block's CRC
};

// Why the original cannot be read; a missing track or folder is named with the folder the run
// is in, and where to run instead.
[[nodiscard]] StepResult original_unreadable(WinError code);

}  // namespace talv
