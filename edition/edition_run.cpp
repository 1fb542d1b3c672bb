#include "edition_run.h"

#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "failure_words.h"
#include "input_check.h"
#include "mix/driver/command_line.h"
#include "mix/driver/track_setup.h"
#include "original_check.h"
#include "patch/driver/command_line.h"
#include "track_crc.h"
#include "xdelta.h"

namespace talv {

namespace {

int stop(int step, const char* name, const StepResult& result) {
    out_printf("\nEnglish edition NOT built: step %d (%s) stopped: %s.\n", step, name,
               result.why.c_str());
    return result.exit_code;
}

// The check compiles with the options the patch run will have.
StepResult check_inputs(const EditionOptions& options) {
    const InputCheckResult checked = check_all_inputs(options.patch_options, options.mix_mode);
    if (checked.files_with_errors == 0 && !checked.track_failed) return {};
    if (checked.files_with_errors == 0) {
        return {-1, "the original track cannot be read for the MIX check (nothing was written)"};
    }
    const bool one = checked.files_with_errors == 1;
    return {-1, std::to_string(checked.files_with_errors) + " of " +
                    std::to_string(checked.files_checked) + " input files " + (one ? "has " : "have ") +
                    std::to_string(checked.errors) + (checked.errors == 1 ? " error" : " errors") +
                    " (nothing was written)"};
}

// A copy that fails does not say which side it failed on: the original, just checked in
// step 1, is opened once more to tell.
bool original_still_readable() {
    Handle file = kNoHandle;
    if (platform().open_file(kOriginalTrackPath, Access::Read, file) != kErrorSuccess) return false;
    (void)platform().close_handle(file);  // read-only, nothing to lose
    return true;
}

StepResult fresh_hackable_track() {
    const WinError code = platform().copy_file(kOriginalTrackPath, kHackableTrackPath);
    if (code != kErrorSuccess) {
        out_printf("Copying \"%s\" to \"%s\" failed.\n", kOriginalTrackPath, kHackableTrackPath);
        const std::string words = " (" + error_words(code) + ")";
        if (!original_still_readable()) {
            return {static_cast<int>(code), "the original track could not be read" + words};
        }
        return {static_cast<int>(code), std::string("the hackable track \"") + kHackableTrackPath +
                                            "\" could not be written" + words};
    }
    out_printf("Copied \"%s\" to \"%s\".\n", kOriginalTrackPath, kHackableTrackPath);
    return {};
}

StepResult patch_run(const EditionOptions& options) {
    const int result = run_patch(options.patch_options, TrackPaths{});
    if (result == 0) return {};
    return {result, program_result_words("talv-patch", result)};
}

StepResult remix_run(const EditionOptions& options) {
    // As talv-mix starts with the mode words, from the options read once.
    print_mix_banner();
    const int result = run_remix(options.mix, TrackPaths{});
    if (result == 0) return {};
    return {result, program_result_words("talv-mix", result)};
}

}  // namespace

int run_edition(const EditionOptions& options) {
    out_printf("Step 1: the original track.\n");
    const StepResult original = check_original_track();
    if (original.stopped()) return stop(1, "the original track", original);

    out_printf("\nStep 2: every input file.\n");
    const StepResult inputs = check_inputs(options);
    if (options.check_only) return inputs.exit_code;
    if (inputs.stopped()) return stop(2, "the input check", inputs);

    out_printf("\nStep 3: a fresh hackable track.\n");
    const StepResult copied = fresh_hackable_track();
    if (copied.stopped()) return stop(3, "a fresh hackable track", copied);

    out_printf("\nStep 4: the patch run, then the remix.\n\n");
    const StepResult patched = patch_run(options);
    if (patched.stopped()) return stop(4, "the patch run", patched);
    const StepResult remixed = remix_run(options);
    if (remixed.stopped()) return stop(4, "the remix", remixed);

    const TrackFigures edition = measure_track(kHackableTrackPath);
    if (edition.code != kErrorSuccess) {
        return stop(5, "the built track",
                    {static_cast<int>(edition.code),
                     "the built track cannot be read back (" + error_words(edition.code) +
                         ")"});
    }
    out_printf("\nEnglish edition built: %s (%u bytes, CRC32 %08x).\n", kHackableTrackPath,
               static_cast<unsigned>(edition.size), edition.crc);
    if (!options.make_xdelta) return 0;

    out_printf("\nStep 6: the distribution patch.\n");
    return make_distribution_patch();
}

}  // namespace talv
