// Step 1: the original track must be the 2048-byte-sector data track the kit was made for.
#pragma once

#include "edition/run/track_crc.h"

#include <cstdint>

#include "common/parallel_parts.h"
#include "common/platform.h"
#include "disc/sector_codec.h"
#include "edition/run/edition_paths.h"
#include "edition/run/failure_words.h"

namespace talv {


// Step 1 on "../english-cd/talvoren02.iso.original", in two halves, so that the CRC's reads (its
// long part) can run beside other work. begin() checks the form, size and content (every place
// the programs check; see original_places.h), printing a message and the likely cause for a
// track it refuses and a note for one with a zero postgap, and starts the CRC's reads on threads
// of their own; end() waits for them and prints the CRC line. Nothing printed between the two
// may come before that line: the caller keeps what it has to say until then. Reads the file
// that `original` holds (Platform::hold_file) by Platform::read_at, a place or a piece at a time,
// never the name again; a read that fails stops either half with original_unreadable's words.
// Run inside english-cd/ itself, "../english-cd/" leads back there and finds the tracks, but no
// input file is where the run looks for it: said once, before step 2 calls every file missing.
[[nodiscard]] StepResult refuse_track_folder(Handle original);

// What the kit's own programs made of a track, as its checked places tell: an English edition
// (talv-patch's bytes), a track talv-mix has run on, or neither of them.
enum class KitMade { Neither, Edition, Remixed };

// Reads the checked places of the first kOriginalTrackBytes of the file that track holds; a
// read that fails tells nothing, and gives Neither.
[[nodiscard]] KitMade made_by_the_kit(Handle track);

class OriginalTrackCheck {
public:
    explicit OriginalTrackCheck(Handle original) : m_original(original) {}
    ~OriginalTrackCheck();  // waits for reads still running
    OriginalTrackCheck(const OriginalTrackCheck&) = delete;
    OriginalTrackCheck& operator=(const OriginalTrackCheck&) = delete;

    [[nodiscard]] StepResult begin();
    // After a begin() that did not stop: the CRC and the block table, and the CRC line printed;
    // or why the reads failed, with nothing printed.
    [[nodiscard]] StepResult end(std::uint32_t& crc, BlockCrcs& blocks);

private:
    Handle m_original;
    BlockReads m_pass;
    BackgroundTask m_reader;
    BlockReadsDone m_done;  // how the reads went, once joined
};

}  // namespace talv
