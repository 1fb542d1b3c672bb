#include "edition/edition_run.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/draft_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/build/english_disc.h"
#include "edition/build/fresh_track.h"
#include "edition/build/old_patch.h"
#include "edition/build/skipped_copy.h"
#include "edition/build/verdict.h"
#include "edition/build/write_recorder.h"
#include "edition/build/xdelta.h"
#include "edition/check/input_check.h"
#include "edition/check/original_check.h"
#include "edition/dump/chd_dump.h"
#include "edition/dump/dump_step.h"
#include "edition/dump/held_dump.h"
#include "edition/dump/original_from_dump.h"
#include "edition/run/failure_words.h"
#include "edition/run/track_crc.h"
#include "mix/check.h"
#include "patch/check.h"

namespace talv {

namespace {

// Step 4's notes of where the two programs write the draft, taken on the way to the system from
// the patch run's first write to the remix's last.
struct DraftWriteNotes {
    explicit DraftWriteNotes(Handle draft) : recorder(scattered, draft), noting(recorder) {}
    ScatteredWriteViews scattered{platform()};
    WriteRecorder recorder;
    PlatformOverride noting;
};

// One run's state: what it was given, and what each step leaves for the next.
struct EditionRun {
    EditionRun(const EditionOptions& given, HeldOriginal& hold, const EditionHooks& test)
        : options(given), hooks(test), held(hold), original{hold.file(), 0, hold.stamp()} {}
    // A draft of the original that did not take its name goes with the run, once nothing
    // holds it.
    ~EditionRun() {
        if (original_draft) held.release();
    }
    EditionRun(const EditionRun&) = delete;
    EditionRun& operator=(const EditionRun&) = delete;

    const EditionOptions& options;
    const EditionHooks& hooks;
    HeldOriginal& held;
    std::unique_ptr<DumpFromChd> chd_dump;  // -disc F.chd: its BIN/CUE, gone after the dump
    std::unique_ptr<HeldDump> dump;                  // -disc: the player's dump, held
    std::unique_ptr<OriginalFromDump> original_draft;  // -disc: the original until step 1 passed
    std::uint32_t dump_bin_crc = 0;  // -disc: step 0's, of the data track as a BIN of its own
    CheckedOriginal original;  // step 1 gives its CRC32
    std::uint64_t original_size = 0;
    BlockCrcs original_blocks;  // step 1's, so step 5 compares what no program wrote
    std::optional<InputCheckResult> inputs;  // step 2's, found beside step 1's reads
    // What step 3 leaves out of the copy, as the remix writes every byte of it (step 2's
    // placement of the videos says where they end).
    FileRange rewritten_videos;
    DraftFile draft{kEditionDraftPath, draft_removed_words()};
    std::optional<DraftWriteNotes> writes;
    std::vector<WrittenRange> patch_written, written;
    bool patch_anywhere = false, written_anywhere = false;

    // The two programs read the held original, and write the draft.
    [[nodiscard]] TrackPaths tracks() const {
        return {kOriginalTrackPath, kEditionDraftPath, original.file, draft.handle()};
    }
    [[nodiscard]] std::uint64_t edition_size() const {
        return std::max<std::uint64_t>(kRemixedTrackSize, original_size);
    }
};

// A CHD's BIN/CUE, with room for it and for what the run writes after it.
StepResult take_dump_from_chd(EditionRun& run) {
    run.chd_dump = std::make_unique<DumpFromChd>(run.options.disc);
    NameInfo original;
    DumpRun rest;
    rest.writes_original = platform().name_info(kOriginalTrackPath, original) != kErrorSuccess ||
                           original.kind == NameKind::Missing;
    rest.check_only = run.options.check_only;
    rest.makes_chd = run.options.make_chd;
    return run.chd_dump->extract(rest);
}

// Step 0 of a -disc run: the original taken from the dump, then held as any run holds it.
StepResult take_dump(EditionRun& run) {
    std::string cue = run.options.disc;
    if (names_chd(cue)) {
        if (StepResult taken = take_dump_from_chd(run); taken.stopped()) return taken;
        cue = run.chd_dump->cue_path();
    }
    run.dump = std::make_unique<HeldDump>(cue);
    DumpStepResult taken = take_original_from_dump(
        *run.dump, {run.options.check_only, run.options.make_chd, run.options.make_xdelta});
    if (taken.result.stopped()) return taken.result;
    run.dump_bin_crc = taken.data_bin_crc;
    run.original_draft = std::move(taken.draft);
    (void)run.held.hold(run.original_draft ? kOriginalDraftPath : kOriginalTrackPath);
    run.original = {run.held.file(), 0, run.held.stamp()};
    if (interrupted()) return cancelled();
    return {};
}

// The check compiles with the options the patch run will have.
void check_inputs(EditionRun& run) {
    run.inputs = check_all_inputs(run.options.patch_options, run.options.mix_mode,
                                  run.original.file);
    run.rewritten_videos =
        remix_rewritten_range(run.options.mix.bWriteVideos != 0, run.inputs->old_area_next);
}

// A -disc run's original, written from the dump, takes its name once step 1 passed it, and is
// held again by that name; its CRC and blocks are step 1's, and step 5 reads it again whole.
StepResult name_checked_original(EditionRun& run) {
    run.held.release();
    if (StepResult named = name_original_from_dump(*run.original_draft); named.stopped()) {
        return named;
    }
    run.original_draft.reset();
    if (run.held.hold(kOriginalTrackPath) != kErrorSuccess) return run.held.refusal();
    run.original.file = run.held.file();
    run.original.stamp = run.held.stamp();
    return {};
}

// Step 1. Its CRC reads the whole original, which takes as long as most of step 2, so step 2's
// check runs beside those reads and what it has to say waits for step 2. A hook gets the steps
// one after the other, so that what it changes cannot reach step 1's CRC.
StepResult check_original(EditionRun& run) {
    if (run.held.code() != kErrorSuccess) return run.held.refusal();
    if (StepResult inside = refuse_track_folder(run.original.file); inside.stopped()) return inside;
    OriginalTrackCheck track(run.original.file);
    if (StepResult begun = track.begin(); begun.stopped()) return begun;
    if (platform().get_file_size(run.original.file, run.original_size) != kErrorSuccess) {
        run.original_size = 0;  // only the room check uses it, with the edition's size beside
    }
    if (!run.hooks.at_step) check_inputs(run);
    StepResult ended = track.end(run.original.crc, run.original_blocks);
    if (ended.stopped() && interrupted()) return cancelled();
    if (ended.stopped() || !run.original_draft || run.options.check_only) return ended;
    return name_checked_original(run);
}

// Step 2: what the check found, said after step 1's last line. With -check the run ends here,
// its result the check's.
StepResult report_inputs(EditionRun& run) {
    if (!run.inputs) check_inputs(run);
    out_write(run.inputs->text);
    if (interrupted()) return cancelled();
    StepResult verdict = input_check_verdict(*run.inputs);
    verdict.told = run.options.check_only;
    return verdict;
}

StepResult make_fresh_track(EditionRun& run) {
    if (StepResult room = check_room(run.edition_size(), run.options.make_xdelta); room.stopped()) {
        return room;
    }
    if (StepResult names = free_edition_names(run.original.file); names.stopped()) return names;
    StepResult copied = copy_original(run.draft, run.original.file, run.rewritten_videos);
    if (!copied.stopped() && interrupted()) return cancelled();
    return copied;
}

StepResult patch_draft(EditionRun& run) {
    run.writes.emplace(run.draft.handle());
    if (const int result = run_patch(run.options.patch_options, run.tracks())) {
        return {result, program_result_words("talv-patch", result)};
    }
    if (interrupted()) return cancelled();
    run.patch_written = run.writes->recorder.written();
    run.patch_anywhere = run.writes->recorder.anywhere();
    return {};
}

// The copy's left-out part holds the original's bytes once written by the remix, or filled.
StepResult remix_draft(EditionRun& run) {
    RemixAreas areas;
    if (const int result = run_remix_program(run.options.mix, run.tracks(), areas)) {
        return {result, program_result_words("talv-mix", result)};
    }
    if (interrupted()) return cancelled();
    run.written = run.writes->recorder.written();
    run.written_anywhere = run.writes->recorder.anywhere();
    run.writes.reset();  // the programs are done
    return fill_uncovered(uncovered_part(run.rewritten_videos, areas), run.tracks(),
                          run.patch_written, run.patch_anywhere);
}

StepResult judge_draft(EditionRun& run) {
    std::vector<WrittenRange> written = run.written;
    written.push_back({run.rewritten_videos.offset, run.rewritten_videos.length});
    const BuiltTrackPlan plan{run.edition_size(),
                              run.written_anywhere ? nullptr : &run.original_blocks, written};
    return name_the_edition(run.draft, plan, run.original);
}

StepResult make_patch(EditionRun& run) {
    const std::optional<BinPatchSource> bin =
        run.dump ? std::optional<BinPatchSource>({*run.dump, run.dump_bin_crc}) : std::nullopt;
    StepResult made = make_distribution_patch(run.original, bin ? &*bin : nullptr);
    made.told = true;  // step 6 says its own words
    return made;
}

bool from_dump(const EditionRun& run) { return !run.options.disc.empty(); }
bool builds(const EditionRun& run) { return !run.options.check_only; }
bool makes_disc(const EditionRun& run) { return from_dump(run) && builds(run); }
bool makes_patch(const EditionRun& run) { return run.options.make_xdelta && !from_dump(run); }
bool makes_patch_after_disc(const EditionRun& run) {
    return run.options.make_xdelta && from_dump(run);
}

StepResult make_disc(EditionRun& run) {
    const StepResult built = build_english_disc(*run.dump, run.options.make_chd);
    if (!built.stopped()) remove_replaced_disc_patch(run.original.file);
    return built;
}

struct Step {
    int number;
    const char* heading;  // printed as the step begins, after a blank line if a step came
                          // before; none where a row goes on with its step
    const char* name;     // as a stop names it
    bool (*wanted)(const EditionRun& run);  // null: always
    StepResult (*run)(EditionRun& run);
};

// clang-format off
constexpr Step kSteps[] = {
    {0, "Step 0: the disc dump.\n",                      "the disc dump",          from_dump,   take_dump},
    {1, "Step 1: the original track.\n",                 "the original track",     nullptr,     check_original},
    {2, "Step 2: every input file.\n",                   "the input check",        nullptr,     report_inputs},
    {3, "Step 3: a fresh hackable track.\n",             "a fresh hackable track", builds,      make_fresh_track},
    {4, "Step 4: the patch run, then the remix.\n\n",    "the patch run",          builds,      patch_draft},
    {4, nullptr,                                         "the remix",              builds,      remix_draft},
    {5, nullptr,                                         "the built track",        builds,      judge_draft},
    {6, "Step 6: the English disc.\n",                   "the English disc",       makes_disc,  make_disc},
    {6, "Step 6: the distribution patch.\n",             "the distribution patch", makes_patch, make_patch},
    {7, "Step 7: the distribution patch.\n",             "the distribution patch", makes_patch_after_disc, make_patch},
};
// clang-format on

// A stop removes the draft, saying so, and names the step; one that said its own end is left
// to its words.
int stop(EditionRun& run, const Step& step, const StepResult& result) {
    if (result.told) return result.exit_code;
    discard_draft(run.draft);
    out_printf("\nEnglish edition NOT built: step %d (%s) stopped: %s.\n", step.number, step.name,
               result.why.c_str());
    return result.exit_code;
}

}  // namespace

int run_edition(const EditionOptions& options, HeldOriginal& held,
                const EditionHooks& hooks) {
    EditionRun run(options, held, hooks);
    int begun = 0;
    const Step* first = nullptr;
    for (const Step& step : kSteps) {
        if (step.wanted != nullptr && !step.wanted(run)) continue;
        if (first == nullptr) first = &step;
        if (step.number != begun && step.number >= 2 && hooks.at_step) hooks.at_step(step.number);
        begun = step.number;
        if (step.heading != nullptr) {
            if (&step != first) out_write("\n");
            out_write(step.heading);
        }
        if (const StepResult result = step.run(run); result.stopped()) {
            return stop(run, step, result);
        }
    }
    return 0;
}

}  // namespace talv
