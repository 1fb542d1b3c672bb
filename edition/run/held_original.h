// The original track as talv-edition holds it from before its first file is made until it
// ends: read-only, nobody may write, delete or rename it meanwhile, and every step reads this
// open file rather than the name again. Checked again before anything is said to be built.
#pragma once

#include <cstdint>

#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/run/failure_words.h"
#include "edition/run/track_crc.h"

namespace talv {

// Why the original cannot be read; a missing track or folder is named with the folder the run
// is in, and where to run instead.
[[nodiscard]] StepResult original_unreadable(WinError code);

// Whether path leads to the file `file` holds (false when it cannot be told).
[[nodiscard]] bool names_file(const char* path, Handle file);

// The original as it was held and checked in step 1: what everything made from it is checked
// against again before it is said to be made.
struct CheckedOriginal {
    Handle file = kNoHandle;  // held (Platform::hold_file) for the whole run
    std::uint32_t crc = 0;    // its CRC32 in step 1
    FileStamp stamp;          // as it was held
};

// The original's name still leads to the held file, nothing has written to it since it was held
// (its size and modification and change times are those of `stamp`), and its first
// kOriginalTrackBytes still have step 1's CRC32 (taken as step 1 takes it); otherwise why not, in
// words that finish "... changed during the run (<why>)". A read that fails says so.
[[nodiscard]] StepResult check_original_unchanged(const CheckedOriginal& original);

// check_original_unchanged in its parts, so that the original's blocks can be read in one
// read_block_crcs with another track's.
class OriginalRecheck {
public:
    // Its name and its size: why it changed, or nothing when its bytes (and times) are next.
    [[nodiscard]] StepResult open(const CheckedOriginal& original);
    // Once open: its first kOriginalTrackBytes, block by block.
    [[nodiscard]] BlockReads reads() const;
    // Why it changed, or nothing, from its reads once finished: another CRC32 is told first.
    [[nodiscard]] StepResult compare(const BlockReads& finished) const;

private:
    CheckedOriginal m_original;
    bool m_moved = false;  // its times are not those it was held with
};

// Why the recheck stops when the original's reads failed (done.unfinished names its pass).
[[nodiscard]] StepResult original_unreadable_again(const BlockReadsDone& done);

class HeldOriginal {
public:
    // Holds "../english-cd/talvoren02.iso.original" through the seam (Platform::hold_file).
    HeldOriginal() { (void)hold(kOriginalTrackPath); }
    // Holds nothing yet: a -disc run takes the original from the dump first.
    struct Later {};
    explicit HeldOriginal(Later) : m_code(kErrorFileNotFound) {}
    ~HeldOriginal();
    HeldOriginal(const HeldOriginal&) = delete;
    HeldOriginal& operator=(const HeldOriginal&) = delete;

    // Holds path (the original, or a check's draft of it), letting go of what was held.
    WinError hold(const char* path);
    // Lets go of it (a check's draft, which goes once the run is done with it).
    void release();

    [[nodiscard]] WinError code() const { return m_code; }
    [[nodiscard]] Handle file() const { return m_file; }
    // As it stood when it was held: what it is checked against before anything is said to be
    // made from it.
    [[nodiscard]] const FileStamp& stamp() const { return m_stamp; }
    // Another process holds it: most likely another talv-edition, whose files this run must
    // not touch, its log included.
    [[nodiscard]] bool held_elsewhere() const { return m_code == kErrorSharingViolation; }

    // Why step 1 stops when the hold failed.
    [[nodiscard]] StepResult refusal() const;

private:
    Handle m_file = kNoHandle;
    WinError m_code = kErrorSuccess;
    FileStamp m_stamp;
};

// "English edition NOT built: the original track changed during the run (<why>)..." as said
// by the step that found it; `what` tells what was removed.
void say_original_changed(const StepResult& changed, const char* removed);

}  // namespace talv
