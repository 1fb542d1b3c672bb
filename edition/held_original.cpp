/*
 * Takes hold of the original track for the length of a run and later proves that it is still the
 * same data. The constructor stores either a handle or the code of the failed hold, which refusal
 * turns into words. The recheck goes in order: open tests the name, the view and the size, reads
 * describes the blocks to read, and compare sets their CRC against step 1's.
 * check_original_unchanged runs these three for the original alone.
 */
#include "held_original.h"

#include <cstdio>
#include <string>

#include "common/mapped_file.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "original_check.h"
#include "track_crc.h"

namespace talv {

HeldOriginal::HeldOriginal() {
    m_code = platform().hold_file(kOriginalTrackPath, m_file);
    // kNoHandle is what the destructor and names_file test, so a failed hold must leave exactly
    // that value.
    if (m_code != kErrorSuccess) m_file = kNoHandle;
}

HeldOriginal::~HeldOriginal() {
    // Read-only: a failed close loses nothing.
    if (m_file != kNoHandle) (void)platform().close_handle(m_file);
}

StepResult HeldOriginal::refusal() const {
    if (held_elsewhere()) {
        return {static_cast<int>(m_code),
                "another program, perhaps another talv-edition, is using the original track (" +
                    std::string(kErrorCodePrefix) + "32); wait until it ends, then run again"};
    }
    return original_unreadable(m_code);
}

bool names_file(const char* path, Handle file) {
    bool same = false;
    return file != kNoHandle && platform().same_file(path, file, same) == kErrorSuccess && same;
}

StepResult OriginalRecheck::open(Handle held) {
    m_held = held;
    if (!names_file(kOriginalTrackPath, held)) {
        return {-1, std::string("\"") + kOriginalTrackPath +
                        "\" now names another file, not the one step 1 checked"};
    }
    const MappedFile::Opened opened = m_track.open_held(held);
    if (opened.failed != MappedFile::Step::None) {
        // A failure that carries no code gets kErrorFileInvalid, because an exit code of 0 would
        // make stopped() false and the failure would pass as success.
        const WinError code = opened.code != kErrorSuccess ? opened.code : kErrorFileInvalid;
        return {static_cast<int>(code),
                "it cannot be read again (" + error_words(code) + ")"};
    }
    // compare takes the first kOriginalTrackBytes of this view, so a shorter one must stop here. A
    // longer file passes, and its extra bytes are not part of the CRC.
    if (m_track.bytes().size() < kOriginalTrackBytes) {
        return {-1, "it is now " + std::to_string(m_track.bytes().size()) + " bytes long"};
    }
    return {};
}

BlockReads OriginalRecheck::reads() const {
    // Read on threads as step 1 reads it.
    return whole_file_reads(m_held, kOriginalTrackBytes);
}

StepResult OriginalRecheck::compare(const BlockReads* finished, std::uint32_t step1_crc) const {
    // A null finished means the block reads did not complete; the CRC is then computed from the
    // mapped view, which is why open must have succeeded first.
    const std::uint32_t crc = finished != nullptr
                                  ? joined_crc32(finished->table)
                                  : track_crc32(m_track.bytes().first(kOriginalTrackBytes));
    if (crc == step1_crc) return {};
    char why[96];
    std::snprintf(why, sizeof why, "its CRC32 is now %08x, not %08x as in step 1", crc,
                  step1_crc);
    return {-1, why};
}

StepResult check_original_unchanged(Handle held, std::uint32_t step1_crc) {
    OriginalRecheck original;
    // A refused open returns before reads and compare, which rely on the handle and view it sets.
    if (StepResult opened = original.open(held); opened.stopped()) return opened;
    BlockReads pass = original.reads();
    return original.compare(read_alone(pass), step1_crc);
}

void say_original_changed(const StepResult& changed, const char* removed) {
    out_printf("\nEnglish edition NOT built: the original track changed during the run (%s), so "
               "nothing made from it can be trusted; %s. Let nothing write to the original while "
               "talv-edition runs, and run it again.\n",
               changed.why.c_str(), removed);
}

}  // namespace talv
