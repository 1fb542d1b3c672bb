#include "xdelta.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/created_file.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "edition_run.h"
#include "failure_words.h"
#include "file_compare.h"
#include "held_original.h"
#include "new_file.h"
#include "original_check.h"

namespace talv {

namespace {

constexpr char kXdelta[] = "xdelta3";

// A file the run made and must not leave behind; a failed delete only leaves a stray file,
// which the next run replaces with a new one.
void remove_file(const char* path) { (void)platform().delete_file(path); }

// Silent, unlike remove_patch_drafts. Both names exist from make_names_new on, so a failed encode
// has an empty proof file to clear as well as the draft.
void remove_drafts() {
    remove_file(kPatchProofPath);
    remove_file(kPatchDraftPath);
}

// Ctrl-C in a stage (who is the stage) or between two (who is the run): the drafts go first,
// then the words say so.
int stopped(const char* who, const char* what) {
    remove_drafts();
    out_printf("%s was stopped (Ctrl-C) before it could %s; the patch's drafts were removed.\n",
               who, what);
    return static_cast<int>(kErrorCancelled);
}

// xdelta3 says why it failed on its own standard error only; a volume it left with (nearly) no
// room is the cause the run can tell, and the one a user can mend. Asked before the drafts go,
// as they hold what took the room.
constexpr std::uint64_t kFullBelowBytes = 0x100000;

bool patch_volume_full() {
    std::uint64_t free = 0;
    return platform().free_space(kEditionFolder, free) == kErrorSuccess && free < kFullBelowBytes;
}

// Runs xdelta3 with argv (argv[0] is "xdelta3"), with a note every kXdeltaNoteSeconds. When it
// could not run or failed, removes the drafts and prints why.
bool run_xdelta(const char* const* argv, const char* what, int& result) {
    int exit_code = -1;
    out_flush();  // xdelta3's own lines follow ours
    const ChildWait wait{kXdeltaNoteSeconds, [what](unsigned seconds) {
                             out_printf("xdelta3 is still working to %s (%u seconds so far).\n",
                                        what, seconds);
                             out_flush();
                         }};
    const WinError code = platform().run_child_process(argv, wait, exit_code);
    if (code == kErrorSuccess && exit_code == 0) return true;
    if (code == kErrorCancelled) {
        result = stopped("xdelta3", what);
        return false;
    }
    const bool full = code == kErrorSuccess && patch_volume_full();
    remove_drafts();
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
        out_printf("xdelta3 is not on the PATH, so the distribution patch cannot be made.\n"
                   "Install it with \"apt-get install xdelta3\" on Debian, or on Windows put "
                   "xdelta3.exe from the xdelta3 release\n"
                   "(https://github.com/jmacd/xdelta-gpl/releases) in a folder on the PATH.\n");
        result = -1;
        return false;
    }
    if (code != kErrorSuccess) {
        out_printf("xdelta3 could not be started (%s)!\n", error_words(code).c_str());
        result = static_cast<int>(code);
        return false;
    }
    if (full) {
        out_printf("xdelta3 failed to %s (exit code %d): the drive of \"%s\" is full (%s). The "
                   "patch's drafts were removed; make room there and run again.\n",
                   what, exit_code, kEditionFolder, error_words(kErrorDiskFull).c_str());
        result = static_cast<int>(kErrorDiskFull);
        return false;
    }
    out_printf("xdelta3 failed to %s (exit code %d)!\n", what, exit_code);
    result = -1;
    return false;
}

// An earlier patch was made for an earlier edition; one that cannot go stops the step, so the
// message never says a patch went that is still there.
int remove_earlier_patch(Handle original) {
    for (const char* path : {kDistributionPatchPath, kPatchNotePath}) {
        const NewFileResult removed = remove_name(path, original);
        if (removed.code == kErrorSuccess || removed.code == kErrorFileNotFound) continue;
        out_printf("Unable to remove the earlier \"%s\" (%s); it was made for an earlier "
                   "edition, so no patch is made now.\n",
                   path, refusal_words(removed).c_str());
        return static_cast<int>(removed.code);
    }
    return 0;
}

// xdelta3 writes with -f only into names this run has just made new and empty, and closed.
int make_names_new(Handle original) {
    for (const char* path : {kPatchDraftPath, kPatchProofPath}) {
        CreatedFile file;
        NewFileResult made = create_new_file(path, original, file);
        // The close counts as part of making the file: xdelta3 opens the name itself afterwards,
        // so our handle must be gone by then.
        if (made.code == kErrorSuccess) made.code = file.close();
        if (made.code != kErrorSuccess) {
            say_not_created(path, made);
            // The proof is second in the list, so its failure leaves a finished draft behind; a
            // failure at the draft has no earlier file to undo.
            if (path == kPatchProofPath) remove_file(kPatchDraftPath);
            return static_cast<int>(made.code);
        }
    }
    return 0;
}

// What players check before they apply the patch.
int write_note(Handle original, std::uint32_t crc) {
    char text[512];
    // The text has to fit in the buffer with its ending zero, because length is taken as the
    // number of bytes to write. The zero itself is not written. %08x keeps leading zeros: a CRC of
    // 0x1a2b reads 00001a2b.
    const int length = std::snprintf(
        text, sizeof text,
        "talvoren02.xdelta turns the game's data track into the English edition.\n"
        "Check your dump first: talvoren02.iso.original must be %llu bytes long, with CRC32 "
        "%08x.\n"
        "Then: xdelta3 -d -s talvoren02.iso.original talvoren02.xdelta talvoren02.iso\n",
        static_cast<unsigned long long>(kOriginalTrackBytes), crc);
    CreatedFile file;
    NewFileResult made = create_new_file(kPatchNotePath, original, file);
    if (made.code == kErrorSuccess) {
        made.code = file.write({reinterpret_cast<const std::uint8_t*>(text),
                                static_cast<std::size_t>(length)});
    }
    // The close runs whatever happened before, but its code is taken only when creating and
    // writing went well, so the first failure is the one reported.
    if (const WinError closed = file.close(); made.code == kErrorSuccess) made.code = closed;
    if (made.code == kErrorSuccess) return 0;
    say_not_created(kPatchNotePath, made);
    remove_file(kPatchNotePath);
    return static_cast<int>(made.code);
}

// After the proof the original must still be what step 1 checked: a patch from another one
// fails on a player's clean dump. 0 when it is; the run's exit value otherwise, the drafts
// removed.
int check_original(const PatchSource& source) {
    if (source.original == kNoHandle) return 0;
    const StepResult changed = check_original_unchanged(source.original, source.crc, source.stamp);
    // A read stopped by Ctrl-C tells nothing of the original.
    if (interrupted()) return stopped("The run", "check the original again");
    if (!changed.stopped()) return 0;
    remove_drafts();
    say_original_changed(changed, "the patch made from it was removed");
    return -1;
}

}  // namespace

namespace {

std::string removed_words(const char* path) {
    return std::string("The unfinished \"") + path + "\" was removed.\n";
}

}  // namespace

PatchDraftsAtFault::PatchDraftsAtFault()
    : m_draft(kPatchDraftPath, removed_words(kPatchDraftPath)),
      m_proof(kPatchProofPath, removed_words(kPatchProofPath)) {}

int make_distribution_patch(const PatchSource& source) {
    out_printf("Making the distribution patch \"%s\" with xdelta3 ...\n", kDistributionPatchPath);
    if (const int result = remove_earlier_patch(source.original)) return result;
    if (const int result = make_names_new(source.original)) return result;
    if (interrupted()) return stopped("The run", "make the patch");
    int result = 0;
    const char* const encode[] = {kXdelta, "-e", "-9", "-f", "-s", kOriginalTrackPath,
                                  kHackableTrackPath, kPatchDraftPath, nullptr};
    if (!run_xdelta(encode, "make the patch", result)) return result;

    if (interrupted()) return stopped("The run", "apply the patch to the original");
    const char* const decode[] = {kXdelta, "-d", "-f", "-s", kOriginalTrackPath,
                                  kPatchDraftPath, kPatchProofPath, nullptr};
    if (!run_xdelta(decode, "apply the patch to the original", result)) return result;
    if (interrupted()) return stopped("The run", "compare the patched original with the edition");
    const FileComparison proof = compare_files(kPatchProofPath, kHackableTrackPath);
    remove_file(kPatchProofPath);
    if (proof.code == kErrorCancelled) {
        return stopped("The proof", "compare the whole patched original with the edition");
    }
    if (proof.code != kErrorSuccess) {
        out_printf("Unable to compare the patched original with the edition (%s)!\n"
                   "The patch file was removed.\n",
                   error_words(proof.code).c_str());
        remove_file(kPatchDraftPath);
        return static_cast<int>(proof.code);
    }
    if (!proof.same) {
        if (proof.first_size != proof.second_size) {
            out_printf("The patch turns the original into %llu bytes, not the edition's %llu!\n",
                       static_cast<unsigned long long>(proof.first_size),
                       static_cast<unsigned long long>(proof.second_size));
        } else {
            out_printf("The patch turns the original into a track that differs from the edition "
                       "at 0x%08llx!\n",
                       static_cast<unsigned long long>(proof.difference));
        }
        out_printf("The patch file was removed.\n");
        remove_file(kPatchDraftPath);
        return -1;
    }
    if (interrupted()) return stopped("The run", "check the original again");
    if (const int changed = check_original(source)) return changed;
    if (interrupted()) return stopped("The run", "write the note and name the patch");
    if (const int noted = write_note(source.original, source.crc)) {
        out_printf("The patch file was removed.\n");
        remove_file(kPatchDraftPath);
        return noted;
    }
    if (const WinError code = platform().move_file(kPatchDraftPath, kDistributionPatchPath)) {
        out_printf("Unable to name the proved patch \"%s\" (%s)!\n"
                   "The patch file was removed.\n",
                   kDistributionPatchPath, error_words(code).c_str());
        remove_file(kPatchDraftPath);
        remove_file(kPatchNotePath);
        return static_cast<int>(code);
    }
    out_printf("Distribution patch \"%s\": %llu bytes; applied to the original it gives the "
               "edition byte for byte.\n"
               "Beside it, \"%s\" gives players the original's size and CRC32 (%08x), to check "
               "their dump first.\n",
               kDistributionPatchPath,
               static_cast<unsigned long long>(size_at(kDistributionPatchPath)), kPatchNotePath,
               source.crc);
    return 0;
}

}  // namespace talv
