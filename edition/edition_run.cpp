#include "edition/edition_run.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "edition/build/built_track_check.h"
#include "common/draft_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/run/failure_words.h"
#include "edition/check/input_check.h"
#include "mix/check.h"
#include "edition/run/new_file.h"
#include "edition/build/old_patch.h"
#include "edition/check/original_check.h"
#include "patch/check.h"
#include "edition/build/skipped_copy.h"
#include "edition/run/track_crc.h"
#include "edition/build/write_recorder.h"
#include "edition/build/xdelta.h"

namespace talv {

namespace {

using ull = unsigned long long;

// Run inside english-cd/ itself, "../english-cd/" leads back there and finds the tracks, but no
// input file is where the run looks for it: said once, before step 2 calls every file missing.
StepResult refuse_track_folder(const HeldOriginal& original) {
    if (!names_file(kOriginalTrackName, original.file())) return {};
    out_printf("talv-edition was run inside english-cd/, the folder of the tracks: it runs in the "
               "work folder beside english-cd/, which holds text/, bitmaps/, patches/ and "
               "subtitles/. Go there and run it again.\n");
    return {-1, "it was run inside english-cd/, not in the work folder beside it"};
}

// One run's state: what it was given, and what step 1 found.
struct EditionRun {
    const EditionOptions& options;
    const HeldOriginal& original;
    const EditionHooks& hooks;
    std::uint32_t nOriginalCrc = 0;
    std::uint64_t nOriginalSize = 0;
    BlockCrcs original_blocks;  // step 1's, so step 5 reads again only what step 4 wrote
    // What step 3 leaves out of the copy, as the remix writes every byte of it (step 2's
    // placement of the videos says where they end).
    FileRange rewritten_videos;

    void at_step(int step) const {
        if (hooks.at_step) hooks.at_step(step);
    }
    // The two programs read the held original, and write the draft.
    TrackPaths tracks(Handle draft) const {
        return {kOriginalTrackPath, kEditionDraftPath, original.file(), draft};
    }
};

int stop(int step, const char* name, const StepResult& result) {
    out_printf("\nEnglish edition NOT built: step %d (%s) stopped: %s.\n", step, name,
               result.why.c_str());
    return result.exit_code;
}

// The draft of the edition from the copy on (a DraftFile), held from its creation to its rename
// so that nothing else writes it meanwhile: whatever stops the run removes it and says so (a view
// fault too, with these words), unless it became the edition or is kept.
std::string draft_removed_words() {
    return std::string("The unfinished edition \"") + kEditionDraftPath + "\" was removed; \"" +
           kHackableTrackPath + "\" is as it was.\n";
}

// Removes the draft and says so; nothing when there is none.
void discard(DraftFile& draft) {
    if (!draft.made()) return;
    if (const WinError code = draft.remove()) {
        out_printf("The unfinished edition \"%s\" could not be removed (%s); it is not an "
                   "edition: delete it.\n",
                   kEditionDraftPath, error_words(code).c_str());
        return;
    }
    out_write(draft_removed_words());
}

// Ctrl-C under the run's catcher ends nothing at once: the run looks between its steps and
// in its long reads and copies, and stops there, its draft removed.
StepResult cancelled() {
    return {static_cast<int>(kErrorCancelled),
            "Ctrl-C stopped it (" + error_words(kErrorCancelled) + ")"};
}

int stop_and_discard(DraftFile& draft, int step, const char* name, const StepResult& result) {
    discard(draft);
    return stop(step, name, result);
}

// The check compiles with the options the patch run will have. What it has to say comes back
// in `said`, unprinted.
StepResult check_inputs(EditionRun& run, std::string& said) {
    InputCheckResult checked = check_all_inputs(run.options.patch_options, run.options.mix_mode,
                                                run.original.file());
    said = std::move(checked.text);
    run.rewritten_videos =
        remix_rewritten_range(run.options.mix.bWriteVideos != 0, checked.old_area_next);
    if (checked.files_with_errors == 0 && !checked.track_failed) return {};
    if (checked.files_with_errors == 0) {
        return {-1, "the original track cannot be read for the MIX check (nothing was written)"};
    }
    const bool one = checked.files_with_errors == 1;
    return {-1, std::to_string(checked.files_with_errors) + " of " +
                    std::to_string(checked.files_checked) + " input files " +
                    (one ? "has " : "have ") + std::to_string(checked.errors) +
                    (checked.errors == 1 ? " error" : " errors") + " (nothing was written)"};
}

constexpr char kStep2Line[] = "\nStep 2: every input file.\n";

// Steps 1 and 2. Step 1's CRC reads the whole original, which takes as long as most of
// step 2, so step 2 runs beside those reads; what it has to say is printed once step 1's last
// line is, and not at all when step 1 stops. A view that fails in step 2 ends the run in its
// handler with step 2's words unprinted. A hook for step 2 gets the steps one after the other,
// so that what it changes cannot reach step 1's CRC.
// original_refused tells a stop in step 1 from step 2's result.
StepResult check_original_and_inputs(EditionRun& run, bool& original_refused) {
    OriginalTrackCheck first(run.original.file());
    if (StepResult begun = first.begin(); begun.stopped()) {
        original_refused = true;
        return begun;
    }
    if (platform().get_file_size(run.original.file(), run.nOriginalSize) != kErrorSuccess) {
        run.nOriginalSize = 0;  // only the room check uses it, with the edition's size beside
    }
    const auto end_step1 = [&]() -> StepResult {
        StepResult ended = first.end(run.nOriginalCrc, run.original_blocks);
        if (ended.stopped() && interrupted()) ended = cancelled();
        original_refused = ended.stopped();
        return ended;
    };
    std::string said;
    if (run.hooks.at_step) {
        if (StepResult ended = end_step1(); ended.stopped()) return ended;
        run.at_step(2);
        out_write(kStep2Line);
        const StepResult inputs = check_inputs(run, said);
        out_write(said);
        return inputs;
    }
    const StepResult inputs = check_inputs(run, said);
    if (StepResult ended = end_step1(); ended.stopped()) return ended;
    out_write(kStep2Line);
    out_write(said);
    return inputs;
}

// Every file the run makes must fit on the drive of english-cd/ before a byte of it is written:
// the edition's draft beside the old edition, and with -xdelta, once the old edition and its
// patch have gone, the patch's proof (an edition again) and the patch (at most an edition).
StepResult check_room(const EditionRun& run) {
    const std::uint64_t edition = std::max<std::uint64_t>(kRemixedTrackSize, run.nOriginalSize);
    std::uint64_t needed = edition;
    if (run.options.make_xdelta) {
        const std::uint64_t freed = size_at(kHackableTrackPath) +
                                    size_at(kDistributionPatchPath) + size_at(kPatchNotePath);
        const std::uint64_t patch_step = 3 * edition - std::min(freed, 2 * edition);
        needed = std::max(needed, patch_step);
    }
    std::uint64_t free = 0;
    // Unknown room is no reason to stop: the copy itself says when the disk is full.
    if (platform().free_space(kEditionFolder, free) != kErrorSuccess || free >= needed) return {};
    if (run.options.make_xdelta) {
        out_printf("The drive of \"%s\" has %llu bytes free; the edition and its distribution "
                   "patch need %llu (the edition, the patch's proof and the patch), so nothing "
                   "was written. Make room there and run again.\n",
                   kEditionFolder, static_cast<ull>(free), static_cast<ull>(needed));
    } else {
        out_printf("The drive of \"%s\" has %llu bytes free; the edition needs %llu, so nothing "
                   "was written. Make room there and run again.\n",
                   kEditionFolder, static_cast<ull>(free), static_cast<ull>(needed));
    }
    return {static_cast<int>(kErrorDiskFull),
            "there is no room for the edition (" + error_words(kErrorDiskFull) + ")"};
}

// The edition's name must be one this run can give the draft at the end: a link to the held
// original is removed as a link now, a hard link or a read-only file refused before anything
// is written.
// So must the old patch's names, which step 5 sets aside and removes: a read-only one is the
// user's protection, refused here rather than found at the end.
StepResult free_edition_name(const EditionRun& run) {
    for (const char* path : {kHackableTrackPath, kDistributionPatchPath, kPatchNotePath}) {
        const NewFileResult freed = free_name(path, run.original.file());
        if (freed.code == kErrorSuccess) continue;
        say_not_created(path, freed);
        return {static_cast<int>(freed.code), std::string("\"") + path + "\" cannot be replaced (" +
                                                  not_created_words(freed) + ")"};
    }
    return {};
}

StepResult copy_original(const EditionRun& run, DraftFile& draft) {
    const NewFileResult result =
        draft.copy_from(run.original.file(), run.rewritten_videos, run.original.file());
    if (result.code == kErrorCancelled) return cancelled();
    if (result.code != kErrorSuccess) {
        out_printf("Copying \"%s\" to \"%s\" failed.\n", kOriginalTrackPath, kEditionDraftPath);
        if (result.code == kErrorAccessDenied || result.names_original) {
            say_not_created(kEditionDraftPath, result);
        }
        if (result.names_original) {
            return {static_cast<int>(result.code),
                    std::string("the original track could not be copied (\"") +
                        kEditionDraftPath + "\" is another name of the original track)"};
        }
        if (result.read_only) {
            return {static_cast<int>(result.code), std::string("\"") + kEditionDraftPath +
                                                       "\" cannot be replaced (" +
                                                       not_created_words(result) + ")"};
        }
        const std::string words = " (" + error_words(result.code) + ")";
        // The held original is only read: a failed read is its fault, anything else the draft's.
        if (result.code == kErrorReadFault || result.code == kErrorHandleEof ||
            result.code == kErrorIoDevice) {
            return {static_cast<int>(result.code), "the original track could not be read" + words};
        }
        return {static_cast<int>(result.code), std::string("the hackable track \"") +
                                                    kEditionDraftPath + "\" could not be written" +
                                                    words};
    }
    out_printf("Copied \"%s\" to \"%s\".\n", kOriginalTrackPath, kEditionDraftPath);
    return {};
}

StepResult patch_run(const EditionRun& run, Handle draft) {
    const int result = run_patch(run.options.patch_options, run.tracks(draft));
    if (result == 0) return {};
    return {result, program_result_words("talv-patch", result)};
}

StepResult remix_run(const EditionRun& run, Handle draft, RemixAreas& areas) {
    const int result = run_remix_program(run.options.mix, run.tracks(draft), areas);
    if (result == 0) return {};
    return {result, program_result_words("talv-mix", result)};
}

}  // namespace

int run_edition(const EditionOptions& options, const HeldOriginal& original,
                const EditionHooks& hooks) {
    EditionRun run{options, original, hooks, 0, 0, {}, {}};
    out_printf("Step 1: the original track.\n");
    if (original.code() != kErrorSuccess) return stop(1, "the original track", original.refusal());
    if (const StepResult inside = refuse_track_folder(original); inside.stopped()) {
        return stop(1, "the original track", inside);
    }
    bool original_refused = false;
    const StepResult inputs = check_original_and_inputs(run, original_refused);
    if (original_refused) return stop(1, "the original track", inputs);
    if (interrupted()) return stop(2, "the input check", cancelled());
    if (options.check_only) return inputs.exit_code;
    if (inputs.stopped()) return stop(2, "the input check", inputs);

    run.at_step(3);
    out_printf("\nStep 3: a fresh hackable track.\n");
    if (const StepResult room = check_room(run); room.stopped()) {
        return stop(3, "a fresh hackable track", room);
    }
    if (const StepResult name = free_edition_name(run); name.stopped()) {
        return stop(3, "a fresh hackable track", name);
    }
    DraftFile draft(kEditionDraftPath, draft_removed_words());
    const StepResult copied = copy_original(run, draft);
    if (copied.stopped()) return stop_and_discard(draft, 3, "a fresh hackable track", copied);
    if (interrupted()) return stop_and_discard(draft, 3, "a fresh hackable track", cancelled());

    run.at_step(4);
    out_printf("\nStep 4: the patch run, then the remix.\n\n");
    // Every range the two programs write into the draft is noted on the way to the system.
    ScatteredWriteViews scattered(platform());
    WriteRecorder recorder(scattered, draft.handle());
    RemixAreas areas;
    std::vector<WrittenRange> patch_written;
    bool patch_anywhere = false;
    {
        const PlatformOverride noting(recorder);
        const StepResult patched = patch_run(run, draft.handle());
        if (patched.stopped()) return stop_and_discard(draft, 4, "the patch run", patched);
        if (interrupted()) return stop_and_discard(draft, 4, "the patch run", cancelled());
        patch_written = recorder.written();
        patch_anywhere = recorder.anywhere();
        const StepResult remixed = remix_run(run, draft.handle(), areas);
        if (remixed.stopped()) return stop_and_discard(draft, 4, "the remix", remixed);
        if (interrupted()) return stop_and_discard(draft, 4, "the remix", cancelled());
    }
    // The copy's left-out part holds the original's bytes once written by the remix, or filled.
    const FileRange missing = uncovered_part(run.rewritten_videos, areas);
    if (const StepResult filled = fill_uncovered(missing, run.tracks(draft.handle()),
                                                 patch_written, patch_anywhere);
        filled.stopped()) {
        return stop_and_discard(draft, 4, "the remix", filled);
    }

    run.at_step(5);
    std::vector<WrittenRange> written = recorder.written();
    written.push_back({run.rewritten_videos.offset, run.rewritten_videos.length});
    // The draft read back whole and the held original read again, in one read pass: the
    // verdict's figures are the file's own, and the original must still be the one step 1
    // checked.
    const std::uint64_t edition_size =
        std::max<std::uint64_t>(kRemixedTrackSize, run.nOriginalSize);
    const BuiltTrackCheck checked = check_built_track(
        draft.handle(),
        {edition_size, recorder.anywhere() ? nullptr : &run.original_blocks, written},
        {original.file(), run.nOriginalCrc, original.stamp()});
    // A read stopped by Ctrl-C tells nothing of either track.
    if (interrupted()) return stop_and_discard(draft, 5, "the built track", cancelled());
    if (checked.built.stopped()) return stop_and_discard(draft, 5, "the built track", checked.built);
    if (const StepResult& changed = checked.original_changed; changed.stopped()) {
        out_printf("\n");
        discard(draft);
        say_original_changed(changed, "the edition built from it was removed");
        return changed.exit_code;
    }
    OldPatch old_patch(original.file());
    if (const StepResult aside = old_patch.set_aside(); aside.stopped()) {
        return stop_and_discard(draft, 5, "the built track", aside);
    }
    // The edition's name, held all the while; it stays the draft on failure.
    if (const WinError code = draft.commit(kHackableTrackPath)) {
        old_patch.put_back();
        (void)draft.commit();  // kept by choice under its own name; see DraftFile::commit
        const NewFileResult why = name_refusal(kHackableTrackPath, code, original.file());
        out_printf("\nUnable to give the new edition the name \"%s\" (%s): the old edition there "
                   "cannot be replaced%s.\n"
                   "English edition built, but only as \"%s\" (%llu bytes, CRC32 %08x): close the "
                   "program that holds the old one and run again, or rename it yourself.\n",
                   kHackableTrackPath, refusal_words(why).c_str(),
                   why.read_only ? "" : " (an emulator may have it open, or it is not a file)",
                   kEditionDraftPath, static_cast<ull>(edition_size), checked.crc);
        return static_cast<int>(code);
    }
    old_patch.remove();
    out_printf("\nEnglish edition built: %s (%u bytes, CRC32 %08x).\n", kHackableTrackPath,
               static_cast<unsigned>(edition_size), checked.crc);
    if (!options.make_xdelta) return 0;

    run.at_step(6);
    out_printf("\nStep 6: the distribution patch.\n");
    // Step 6 says its own words.
    return make_distribution_patch({original.file(), run.nOriginalCrc, original.stamp()}).exit_code;
}

}  // namespace talv
