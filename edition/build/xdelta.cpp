#include "edition/build/xdelta.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/draft_file.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "edition/build/file_compare.h"
#include "edition/build/old_patch.h"
#include "edition/run/edition_paths.h"
#include "edition/run/failure_words.h"
#include "edition/run/held_original.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

constexpr char kXdelta[] = "xdelta3";

std::string removed_words(const char* path) {
    return std::string("The unfinished \"") + path + "\" was removed.\n";
}

// The patch's draft and proof: made new and empty, closed, then written by xdelta3 by name.
// Whatever stops the step removes them, a view fault too; the proof goes once compared, and the
// draft becomes the patch once proved. Destroyed proof first, as discard() removes them.
struct PatchDrafts {
    DraftFile draft{kPatchDraftPath, removed_words(kPatchDraftPath)};
    DraftFile proof{kPatchProofPath, removed_words(kPatchProofPath)};

    // Now, before words that say they went. A failed removal only leaves a stray file, which
    // the next run replaces with a new one.
    void discard() {
        (void)proof.remove();
        (void)draft.remove();
    }
};

// Ctrl-C in a stage (who is the stage) or between two (who is the run): the drafts go first,
// then the words say so.
StepResult stopped(PatchDrafts& drafts, const char* who, const char* what) {
    drafts.discard();
    out_printf("%s was stopped (Ctrl-C) before it could %s; the patch's drafts were removed.\n",
               who, what);
    return {static_cast<int>(kErrorCancelled), std::string("Ctrl-C stopped it before it could ") +
                                                   what + " (" + error_words(kErrorCancelled) +
                                                   ")"};
}

// xdelta3 says why it failed on its own standard error only; a volume it left with (nearly) no
// room is the cause the run can tell, and the one a user can mend. Asked before the drafts go,
// as they hold what took the room.
constexpr std::uint64_t kFullBelowBytes = 0x100000;

bool patch_volume_full() {
    std::uint64_t free = 0;
    return platform().free_space(kEditionFolder, free) == kErrorSuccess && free < kFullBelowBytes;
}

// Says why xdelta3 could not run (code) or failed (exit_code, with the volume full or not).
StepResult say_xdelta_failed(WinError code, int exit_code, const char* what, bool full) {
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
        out_printf("xdelta3 is not on the PATH, so the distribution patch cannot be made.\n"
                   "Install it with \"apt-get install xdelta3\" on Debian, or on Windows put "
                   "xdelta3.exe from the xdelta3 release\n"
                   "(https://github.com/jmacd/xdelta-gpl/releases) in a folder on the PATH.\n");
        return {-1, "xdelta3 is not on the PATH"};
    }
    if (code != kErrorSuccess) {
        out_printf("xdelta3 could not be started (%s)!\n", error_words(code).c_str());
        return {static_cast<int>(code), "xdelta3 could not be started (" + error_words(code) + ")"};
    }
    if (full) {
        out_printf("xdelta3 failed to %s (exit code %d): the drive of \"%s\" is full (%s). The "
                   "patch's drafts were removed; make room there and run again.\n",
                   what, exit_code, kEditionFolder, error_words(kErrorDiskFull).c_str());
        return {static_cast<int>(kErrorDiskFull), std::string("the drive of \"") +
                                                      kEditionFolder + "\" is full (" +
                                                      error_words(kErrorDiskFull) + ")"};
    }
    out_printf("xdelta3 failed to %s (exit code %d)!\n", what, exit_code);
    return {-1, std::string("xdelta3 failed to ") + what + " (exit code " +
                    std::to_string(exit_code) + ")"};
}

// Runs xdelta3 with argv (argv[0] is "xdelta3"), with a note every kXdeltaNoteSeconds. When it
// could not run or failed, removes the drafts and says why.
StepResult run_xdelta(PatchDrafts& drafts, const char* const* argv, const char* what) {
    int exit_code = -1;
    out_flush();  // xdelta3's own lines follow ours
    const ChildWait wait{kXdeltaNoteSeconds, [what](unsigned seconds) {
                             out_printf("xdelta3 is still working to %s (%u seconds so far).\n",
                                        what, seconds);
                             out_flush();
                         }};
    const WinError code = platform().run_child_process(argv, wait, exit_code);
    if (code == kErrorSuccess && exit_code == 0) return {};
    if (code == kErrorCancelled) return stopped(drafts, "xdelta3", what);
    const bool full = code == kErrorSuccess && patch_volume_full();
    drafts.discard();
    return say_xdelta_failed(code, exit_code, what, full);
}

// xdelta3 writes with -f only into names this run has just made new and empty, and closed.
StepResult make_names_new(PatchDrafts& drafts, Handle original) {
    for (DraftFile* file : {&drafts.draft, &drafts.proof}) {
        NewFileResult made = file->create(original);
        if (made.code == kErrorSuccess) made.code = file->close();
        if (made.code == kErrorSuccess) continue;
        const char* path = file->path().c_str();
        say_not_created(path, made);
        return {static_cast<int>(made.code), std::string("\"") + path +
                                                 "\" cannot be made new (" +
                                                 not_created_words(made) + ")"};
    }
    return {};
}

// The patch applied to the original (into the proof) must give the edition byte for byte.
StepResult prove(PatchDrafts& drafts) {
    const char* const decode[] = {kXdelta, "-d", "-f", "-s", kOriginalTrackPath,
                                  kPatchDraftPath, kPatchProofPath, nullptr};
    if (StepResult ran = run_xdelta(drafts, decode, "apply the patch to the original");
        ran.stopped()) {
        return ran;
    }
    if (interrupted()) {
        return stopped(drafts, "The run", "compare the patched original with the edition");
    }
    const FileComparison proof = compare_files(kPatchProofPath, kHackableTrackPath);
    (void)drafts.proof.remove();  // a stray one is replaced by the next run
    if (proof.code == kErrorCancelled) {
        return stopped(drafts, "The proof", "compare the whole patched original with the edition");
    }
    if (proof.code != kErrorSuccess) {
        out_printf("Unable to compare the patched original with the edition (%s)!\n"
                   "The patch file was removed.\n",
                   error_words(proof.code).c_str());
        return {static_cast<int>(proof.code), "the patched original could not be compared with "
                                              "the edition (" + error_words(proof.code) + ")"};
    }
    if (proof.same) return {};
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
    return {-1, "the patch does not turn the original into the edition"};
}

// After the proof the original must still be what step 1 checked: a patch from another one
// fails on a player's clean dump. The drafts go when it is not.
StepResult check_original(PatchDrafts& drafts, const CheckedOriginal& original) {
    if (original.file == kNoHandle) return {};
    const StepResult changed = check_original_unchanged(original);
    // A read stopped by Ctrl-C tells nothing of the original.
    if (interrupted()) return stopped(drafts, "The run", "check the original again");
    if (!changed.stopped()) return {};
    drafts.discard();
    say_original_changed(changed, "the patch made from it was removed");
    return {-1, "the original track changed during the run (" + changed.why + ")"};
}

// What players check before they apply the patch. One that cannot be written whole goes.
StepResult write_note(DraftFile& note, Handle original, std::uint32_t crc) {
    char text[512];
    const int length = std::snprintf(
        text, sizeof text,
        "talvoren02.xdelta turns the game's data track into the English edition.\n"
        "Check your dump first: talvoren02.iso.original must be %llu bytes long, with CRC32 "
        "%08x.\n"
        "Then: xdelta3 -d -s talvoren02.iso.original talvoren02.xdelta talvoren02.iso\n",
        static_cast<unsigned long long>(kOriginalTrackBytes), crc);
    NewFileResult made = note.create(original);
    if (made.code == kErrorSuccess) {
        made.code = note.write({reinterpret_cast<const std::uint8_t*>(text),
                                static_cast<std::size_t>(length)});
    }
    if (const WinError closed = note.close(); made.code == kErrorSuccess) made.code = closed;
    if (made.code == kErrorSuccess) return {};
    say_not_created(kPatchNotePath, made);
    (void)note.remove();
    return {static_cast<int>(made.code), std::string("the note \"") + kPatchNotePath +
                                             "\" could not be written (" +
                                             not_created_words(made) + ")"};
}

// The proved patch takes its name; the note beside it stays.
StepResult name_patch(PatchDrafts& drafts, DraftFile& note, std::uint32_t crc) {
    if (const WinError code = drafts.draft.commit(kDistributionPatchPath)) {
        out_printf("Unable to name the proved patch \"%s\" (%s)!\n"
                   "The patch file was removed.\n",
                   kDistributionPatchPath, error_words(code).c_str());
        return {static_cast<int>(code), std::string("the proved patch could not be named \"") +
                                            kDistributionPatchPath + "\" (" + error_words(code) +
                                            ")"};
    }
    (void)note.commit();  // closed once written: nothing is left to lose
    out_printf("Distribution patch \"%s\": %llu bytes; applied to the original it gives the "
               "edition byte for byte.\n"
               "Beside it, \"%s\" gives players the original's size and CRC32 (%08x), to check "
               "their dump first.\n",
               kDistributionPatchPath,
               static_cast<unsigned long long>(size_at(kDistributionPatchPath)), kPatchNotePath,
               crc);
    return {};
}

}  // namespace

StepResult make_distribution_patch(const CheckedOriginal& original) {
    out_printf("Making the distribution patch \"%s\" with xdelta3 ...\n", kDistributionPatchPath);
    if (StepResult earlier = remove_earlier_patch(original.file); earlier.stopped()) {
        return earlier;
    }
    // Declared first, so a patch that cannot take its name goes before the note.
    DraftFile note(kPatchNotePath);
    PatchDrafts drafts;
    if (StepResult made = make_names_new(drafts, original.file); made.stopped()) return made;
    if (interrupted()) return stopped(drafts, "The run", "make the patch");
    const char* const encode[] = {kXdelta, "-e", "-9", "-f", "-s", kOriginalTrackPath,
                                  kHackableTrackPath, kPatchDraftPath, nullptr};
    if (StepResult made = run_xdelta(drafts, encode, "make the patch"); made.stopped()) {
        return made;
    }
    if (interrupted()) return stopped(drafts, "The run", "apply the patch to the original");
    if (StepResult proved = prove(drafts); proved.stopped()) return proved;
    if (interrupted()) return stopped(drafts, "The run", "check the original again");
    if (StepResult same = check_original(drafts, original); same.stopped()) return same;
    if (interrupted()) return stopped(drafts, "The run", "write the note and name the patch");
    if (StepResult noted = write_note(note, original.file, original.crc); noted.stopped()) {
        out_printf("The patch file was removed.\n");
        return noted;
    }
    return name_patch(drafts, note, original.crc);
}

}  // namespace talv
