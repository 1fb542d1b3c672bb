/*
 * Runs xdelta3 as a child process on draft files and turns each way it can end into printed words
 * and a StepResult. A caller first has make_names_new create the empty drafts, then has run_xdelta
 * write the patch, and last has prove_patch apply it and compare the outcome with the target. The
 * steps share one PatchDrafts, and a step that fails discards it before it returns, so the caller
 * can simply pass the result on. An empty StepResult means the drafts are still there for the next
 * step.
 */
#include "edition/build/xdelta_runner.h"

#include <cstdint>
#include <string>

#include "common/output.h"
#include "edition/build/file_compare.h"
#include "edition/run/edition_paths.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

// xdelta3 says why it failed on its own standard error only; a volume it left with (nearly) no
// room is the cause the run can tell, and the one a user can mend. Asked before the drafts go,
// as they hold what took the room.
constexpr std::uint64_t kFullBelowBytes = 0x100000;

// When the free space cannot be read the answer is no, and the failure is then reported by its
// exit code alone. One byte under 1 MiB free counts as full, exactly 1 MiB does not.
bool patch_volume_full() {
    std::uint64_t free = 0;
    return platform().free_space(kEditionFolder, free) == kErrorSuccess && free < kFullBelowBytes;
}

// Says why xdelta3 could not run (code) or failed (exit_code, with the volume full or not).
StepResult say_xdelta_failed(const char* patch, WinError code, int exit_code, const char* what,
                             bool full) {
    // The start errors come first because exit_code says nothing when the program never ran. Past
    // them, a full drive is named ahead of the bare exit code.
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
                   "%s's drafts were removed; make room there and run again.\n",
                   what, exit_code, kEditionFolder, error_words(kErrorDiskFull).c_str(), patch);
        return {static_cast<int>(kErrorDiskFull), std::string("the drive of \"") +
                                                      kEditionFolder + "\" is full (" +
                                                      error_words(kErrorDiskFull) + ")"};
    }
    out_printf("xdelta3 failed to %s (exit code %d)!\n", what, exit_code);
    return {-1, std::string("xdelta3 failed to ") + what + " (exit code " +
                    std::to_string(exit_code) + ")"};
}

// A proof whose patch did not give the target, said so.
StepResult say_not_proved(const PatchDrafts& drafts, const ProofFiles& files,
                          const FileComparison& proof) {
    // The first size is the proof's and the second the target's, as prove_patch passes them in
    // that order. A proof of 100 bytes against a target of 120 is told by its sizes, and an offset
    // is given only when the sizes agree.
    if (proof.first_size != proof.second_size) {
        out_printf("The %s turns the %s into %llu bytes, not the %s's %llu!\n", drafts.name,
                   files.source, static_cast<unsigned long long>(proof.first_size), files.target,
                   static_cast<unsigned long long>(proof.second_size));
    } else {
        out_printf("The %s turns the %s into a %s that differs from the %s at 0x%08llx!\n",
                   drafts.name, files.source, files.piece, files.target,
                   static_cast<unsigned long long>(proof.difference));
    }
    out_printf("The %s file was removed.\n", drafts.name);
    return {-1, std::string("the ") + drafts.name + " does not turn the " + files.source +
                    " into the " + files.target};
}

}  // namespace

PatchDrafts::PatchDrafts(const char* patch_name, const char* draft_path, const char* proof_path)
    : name(patch_name),
      draft(draft_path, removed_words(draft_path)),
      proof(proof_path, removed_words(proof_path)) {}

void PatchDrafts::discard() {
    (void)proof.remove();
    (void)draft.remove();
    // These drafts are borrowed: destroying a PatchDrafts does not remove them, but this call
    // does, so each pointer must still be valid here.
    for (DraftFile* input : inputs) (void)input->remove();
}

std::string removed_words(const char* path) {
    return std::string("The unfinished \"") + path + "\" was removed.\n";
}

// Both arguments are pieces of a sentence. "The run" and "make the patch" give "The run was
// stopped (Ctrl-C) before it could make the patch".
StepResult stopped(PatchDrafts& drafts, const char* who, const char* what) {
    drafts.discard();
    out_printf("%s was stopped (Ctrl-C) before it could %s; the %s's drafts were removed.\n", who,
               what, drafts.name);
    return {static_cast<int>(kErrorCancelled), std::string("Ctrl-C stopped it before it could ") +
                                                   what + " (" + error_words(kErrorCancelled) +
                                                   ")"};
}

StepResult run_xdelta(PatchDrafts& drafts, const char* const* argv, const char* what) {
    int exit_code = -1;
    out_flush();  // xdelta3's own lines follow ours
    // The lambda keeps the pointer and not the text, so `what` must stay valid until the child
    // process has ended.
    const ChildWait wait{kXdeltaNoteSeconds, [what](unsigned seconds) {
                             out_printf("xdelta3 is still working to %s (%u seconds so far).\n",
                                        what, seconds);
                             out_flush();
                         }};
    const WinError code = platform().run_child_process(argv, wait, exit_code);
    // The code tells whether the child could be run and exit_code how it ended, so success needs
    // both to be zero.
    if (code == kErrorSuccess && exit_code == 0) return {};
    if (code == kErrorCancelled) return stopped(drafts, "xdelta3", what);
    // The drive is asked about only when xdelta3 did run, since a failed start has its own cause.
    const bool full = code == kErrorSuccess && patch_volume_full();
    drafts.discard();
    return say_xdelta_failed(drafts.name, code, exit_code, what, full);
}

StepResult make_names_new(PatchDrafts& drafts, Handle original) {
    // If the proof cannot be made, the draft made just before it goes too. A file that was created
    // but fails to close counts as not made.
    for (DraftFile* file : {&drafts.draft, &drafts.proof}) {
        NewFileResult made = file->create(original);
        if (made.code == kErrorSuccess) made.code = file->close();
        if (made.code == kErrorSuccess) continue;
        const char* path = file->path().c_str();
        say_not_created(path, made);
        const StepResult refused{static_cast<int>(made.code),
                                 std::string("\"") + path + "\" cannot be made new (" +
                                     not_created_words(made) + ")"};
        drafts.discard();
        return refused;
    }
    return {};
}

StepResult prove_patch(PatchDrafts& drafts, const ProofFiles& files) {
    const std::string what = std::string("apply the ") + drafts.name + " to the " + files.source;
    const std::string pair = std::string(files.patched) + " with the " + files.target;
    // The list ends with a null pointer, and its paths point into strings the drafts own, which
    // outlive the call.
    const char* const decode[] = {kXdelta, "-d", "-f", "-s", files.source_path,
                                  drafts.draft.path().c_str(), drafts.proof.path().c_str(),
                                  nullptr};
    if (StepResult ran = run_xdelta(drafts, decode, what.c_str()); ran.stopped()) return ran;
    // This catches a Ctrl-C that came after xdelta3 had finished, before the long comparison
    // starts.
    if (interrupted()) return stopped(drafts, "The run", ("compare the " + pair).c_str());
    const FileComparison proof = compare_files(drafts.proof.path().c_str(), files.target_path);
    (void)drafts.proof.remove();  // a stray one is replaced by the next run
    if (proof.code == kErrorCancelled) {
        return stopped(drafts, "The proof", ("compare the whole " + pair).c_str());
    }
    if (proof.code != kErrorSuccess) {
        // Without a finished comparison the patch is unproved, so it is dropped just as one that
        // gave the wrong bytes.
        drafts.discard();
        out_printf("Unable to compare the %s (%s)!\nThe %s file was removed.\n", pair.c_str(),
                   error_words(proof.code).c_str(), drafts.name);
        return {static_cast<int>(proof.code), std::string("the ") + files.patched +
                                                  " could not be compared with the " +
                                                  files.target + " (" +
                                                  error_words(proof.code) + ")"};
    }
    // On success the patch stays under its draft name, and giving it the final one is left to the
    // caller.
    if (proof.same) return {};
    drafts.discard();
    return say_not_proved(drafts, files, proof);
}

}  // namespace talv
