/*
 * Runs the script, picture and MIX checks into one report, whose totals become the result. Scripts
 * and pictures share one PatchRun; the MIX check needs the original's view and carries the video
 * area's position, which is handed back with the totals.
 */
#include "input_check.h"

#include <cstdint>

#include "check_report.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "failure_words.h"
#include "mix_check.h"
#include "original_view.h"
#include "patch/patch_run.h"
#include "picture_check.h"
#include "script_check.h"

namespace talv {

InputCheckResult check_all_inputs(const PatchOptions& patch_options, int mix_mode,
                                  Handle held_original) {
    // The compilers and loaders count and keep their tables in this run, never in the real one.
    PatchRun run(patch_options, TrackPaths{});
    CheckReport report;

    check_scripts(report, run);
    check_pictures(report, run);

    OriginalView original;
    // A failed open is recorded in the report rather than returned from here, so the MIX check
    // still runs and the totals are still printed.
    report.run_track(kOriginalTrackPath, [&original, held_original] {
        if (WinError code = original.open(held_original)) {
            out_printf("Unable to open the original track \"%s\" (%s), so the MIX "
                       "files cannot be merged with its videos!\n",
                       kOriginalTrackPath, error_words(code).c_str());
            return false;
        }
        return true;
    });
    // Starts at the fixed first position; its next value is read only after the MIX check has had
    // it.
    VideoArea old_area = kOldVideoAreaAtStart;
    check_mix_files(report, mix_mode, original, old_area);
    original.close();

    InputCheckResult result = report.print();
    result.old_area_next = old_area.next;
    return result;
}

}  // namespace talv
