#include "edition/check/input_check.h"

#include <cstdint>

#include "edition/check/check_report.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "edition/run/failure_words.h"
#include "edition/check/mix_check.h"
#include "edition/check/original_view.h"
#include "edition/check/picture_check.h"
#include "edition/check/script_check.h"

namespace talv {

InputCheckResult check_all_inputs(const PatchOptions& patch_options, int mix_mode,
                                  Handle held_original) {
    CheckReport report;

    check_scripts(report, patch_options);
    check_pictures(report);

    OriginalView original;
    report.run_track(kOriginalTrackPath, [&original, held_original] {
        if (WinError code = original.open(held_original)) {
            out_printf("Unable to open the original track \"%s\" (%s), so the MIX "
                       "files cannot be merged with its videos!\n",
                       kOriginalTrackPath, error_words(code).c_str());
            return false;
        }
        return true;
    });
    const std::uint32_t old_area_next = check_mix_files(report, mix_mode, original);
    original.close();

    InputCheckResult result = report.summary();
    result.old_area_next = old_area_next;
    return result;
}

}  // namespace talv
