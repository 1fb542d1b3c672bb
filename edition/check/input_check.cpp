/*
 * Runs the scripts, the pictures and then the MIX files through one shared report, and turns its
 * totals into a step result. The original track is opened just for the MIX check and closed
 * straight after it. A failed open does not end the run: the MIX files are still looked at,
 * without the track.
 */
#include "edition/check/input_check.h"

#include <cstdint>
#include <string>

#include "common/output.h"
#include "common/track_pair.h"
#include "edition/check/check_report.h"
#include "edition/check/mix_check.h"
#include "edition/check/original_view.h"
#include "edition/check/picture_check.h"
#include "edition/check/script_check.h"
#include "edition/run/failure_words.h"

namespace talv {

InputCheckResult check_all_inputs(const PatchOptions& patch_options, int mix_mode,
                                  Handle original) {
    CheckReport report;

    check_scripts(report, patch_options);
    check_pictures(report);

    OriginalView view;
    report.run_track(kOriginalTrackPath, [&view, original] {
        if (WinError code = view.open(original)) {
            out_printf("Unable to open the original track \"%s\" (%s), so the MIX "
                       "files cannot be merged with its videos!\n",
                       kOriginalTrackPath, error_words(code).c_str());
            return false;
        }
        return true;
    });
    // The view must stay open until this returns, because the check works on its mapping; a view
    // that is not open gives it kNoHandle instead.
    const std::uint32_t old_area_next = check_mix_files(report, mix_mode, view);
    view.close();

    InputCheckResult result = report.summary();
    result.old_area_next = old_area_next;
    return result;
}

StepResult input_check_verdict(const InputCheckResult& checked) {
    if (checked.files_with_errors == 0 && !checked.track_failed) return {};
    // Reached without file errors only when track_failed is set, so errors in files take
    // precedence over an unreadable track.
    if (checked.files_with_errors == 0) {
        return {-1, "the original track cannot be read for the MIX check (nothing was written)"};
    }
    const bool one = checked.files_with_errors == 1;
    // With 2 bad files of 40 and 3 errors: "2 of 40 input files have 3 errors (nothing was
    // written)".
    return {-1, std::to_string(checked.files_with_errors) + " of " +
                    std::to_string(checked.files_checked) + " input files " +
                    (one ? "has " : "have ") + std::to_string(checked.errors) +
                    (checked.errors == 1 ? " error" : " errors") + " (nothing was written)"};
}

}  // namespace talv
