// Step 0 of a -disc run: the player's dump read and held, every sector of its data track
// checked, the CRC32 its data track's own BIN would have said, and its user data taken as the
// original track: written new when none is there, or compared with the one that is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "edition/dump/held_dump.h"
#include "edition/dump/original_from_dump.h"
#include "edition/run/failure_words.h"

namespace talv {

// What step 0 leaves for the rest of the run.
struct DumpStepResult {
    StepResult result;
    // The original as the dump gives it, under its draft's name, when none was there: step 1
    // reads it so, and only a track that passes takes the original's name (a check's never
    // does: it goes with the run). Null when the original was there.
    std::unique_ptr<OriginalFromDump> draft;
    // The CRC32 of the data track as a BIN of its own (its track_file), as said.
    std::uint32_t data_bin_crc = 0;
};

// What the run writes besides the original, whose room step 0 asks before its first byte.
struct DumpWrites {
    bool check_only = false;    // nothing that lasts (no room for the edition and the disc)
    bool makes_chd = false;     // the English disc is also made a CHD
    bool with_patches = false;  // the distribution patches, with their drafts
};
[[nodiscard]] DumpStepResult take_original_from_dump(HeldDump& dump, const DumpWrites& writes);

// What a -disc run writes on the drive of english-cd/ from its dump on.
struct DumpRun {
    std::uint64_t dump_bytes = 0;          // of the dump's files
    std::uint64_t data_sector_bytes = 0;   // a sector of its data track, in its files
    bool writes_original = false;
    bool check_only = false;
    bool makes_chd = false;
    std::uint64_t patch_drafts = 0;  // with -xdelta: the distribution patches' drafts at most
};
// A CHD's header, map and metadata, beyond its sectors.
inline constexpr std::uint64_t kChdOverheadBytes = 0x400000;

// Its bytes, and words that name what they are for.
struct RunRoom {
    std::uint64_t bytes = 0;
    std::string words;
};
[[nodiscard]] RunRoom dump_run_room(const DumpRun& run);

// Room for needed bytes (what names them) on the drive of english-cd/: said and refused when
// there is not as much free.
[[nodiscard]] StepResult check_run_room(std::uint64_t needed, const std::string& what);

// After step 1 passed: the draft takes the original's name; said so.
[[nodiscard]] StepResult name_original_from_dump(OriginalFromDump& draft);

}  // namespace talv
