/*
 * Keeps one read handle on the original track and checks later that the track behind it is
 * unchanged. HeldOriginal opens the file and takes its stamp; a CheckedOriginal carries a handle,
 * a stamp and a CRC32 into the recheck. OriginalRecheck has to be opened first, then its reads
 * run, then compared, since reads and compare use what open stored; check_original_unchanged does
 * this in that order. Outcomes travel as StepResult, where exit code 0 means nothing stopped.
 */
#include "edition/run/held_original.h"

#include <cstdio>
#include <string>

#include "common/output.h"
#include "common/track_pair.h"
#include "edition/run/edition_paths.h"
#include "edition/run/track_crc.h"

namespace talv {

StepResult original_unreadable(WinError code) {
    // Only a missing file or folder prints the longer help; other codes, such as access denied,
    // give just the returned line.
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
        const std::string here = current_folder();
        out_printf("The original track \"%s\" is not there (%s), looked for from the folder "
                   "\"%s\".\nRun talv-edition in the work folder, beside english-cd/, which "
                   "holds talvoren02.iso.original.\n",
                   kOriginalTrackPath, error_words(code).c_str(), here.c_str());
    }
    return {static_cast<int>(code), "the original track cannot be read (" + error_words(code) + ")"};
}

void HeldOriginal::release() {
    // Read-only: a failed close loses nothing.
    if (m_file != kNoHandle) (void)platform().close_handle(m_file);
    m_file = kNoHandle;
    // With no file held, code() must not read as success; this is the same code the Later
    // constructor starts with.
    m_code = kErrorFileNotFound;
}

WinError HeldOriginal::hold(const char* path) {
    // Read-only: a failed close loses nothing.
    if (m_file != kNoHandle) (void)platform().close_handle(m_file);
    m_file = kNoHandle;
    m_code = platform().hold_file(path, m_file);
    if (m_code == kErrorSuccess) m_code = platform().file_stamp(m_file, m_stamp);
    // A file held but not stamped has nothing to be rechecked against, so it is let go: after
    // hold, a code other than success means there is no handle.
    if (m_code != kErrorSuccess && m_file != kNoHandle) {
        (void)platform().close_handle(m_file);  // read-only: a failed close loses nothing
    }
    if (m_code != kErrorSuccess) m_file = kNoHandle;
    return m_code;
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
    // An unset handle or a failed query counts as not the same file, so the recheck stops when in
    // doubt.
    return file != kNoHandle && platform().same_file(path, file, same) == kErrorSuccess && same;
}

StepResult OriginalRecheck::open(const CheckedOriginal& original) {
    m_original = original;
    if (!names_file(kOriginalTrackPath, original.file)) {
        return {-1, std::string("\"") + kOriginalTrackPath +
                        "\" now names another file, not the one step 1 checked"};
    }
    FileStamp now;
    if (const WinError code = platform().file_stamp(original.file, now)) {
        return original_unreadable_again({0, code, 0});
    }
    // Told before the reads, which cover a fixed length and would not notice bytes added past it.
    if (now.size != original.stamp.size) return {-1, "it is now " + std::to_string(now.size) + " bytes long"};
    // Moved times alone do not stop the recheck here: compare reports them once the CRC32 is found
    // to match.
    m_moved = now != original.stamp;
    return {};
}

BlockReads OriginalRecheck::reads() const {
    // Read on threads as step 1 reads it.
    return whole_file_reads(m_original.file, kOriginalTrackBytes);
}

StepResult OriginalRecheck::compare(const BlockReads& finished) const {
    const std::uint32_t step1_crc = m_original.crc;
    const std::uint32_t crc = joined_crc32(finished.table);
    if (crc == step1_crc && m_moved) {
        // A write that leaves the bytes (or their CRC32) as they were still moves these.
        return {-1, "it was written to since step 1: its modification or change time moved"};
    }
    if (crc == step1_crc) return {};
    char why[96];
    std::snprintf(why, sizeof why, "its CRC32 is now %08x, not %08x as in step 1", crc,
                  step1_crc);
    return {-1, why};
}

StepResult original_unreadable_again(const BlockReadsDone& done) {
    return {static_cast<int>(done.code),
            "it cannot be read again (" + error_words(done.code) + ")"};
}

StepResult check_original_unchanged(const CheckedOriginal& original) {
    OriginalRecheck recheck;
    if (StepResult opened = recheck.open(original); opened.stopped()) return opened;
    BlockReads pass = recheck.reads();
    // With a single pass, unfinished is 0 when that pass failed and 1 when it was read whole.
    if (const BlockReadsDone done = read_block_crcs(std::span(&pass, 1)); done.unfinished == 0) {
        return original_unreadable_again(done);
    }
    return recheck.compare(pass);
}

void say_original_changed(const StepResult& changed, const char* removed) {
    out_printf("\nEnglish edition NOT built: the original track changed during the run (%s), so "
               "nothing made from it can be trusted; %s. Let nothing write to the original while "
               "talv-edition runs, and run it again.\n",
               changed.why.c_str(), removed);
}

}  // namespace talv
