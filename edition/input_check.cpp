#include "input_check.h"

#include <cstdint>

#include "check_report.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "mix_check.h"
#include "original_view.h"
#include "patch/driver/options.h"
#include "picture_check.h"
#include "scoped_restore.h"
#include "script_check.h"

namespace talv {

InputCheckResult check_all_inputs(int mix_mode) {
    // The compilers and loaders add to talv-patch's run counters as they would in the run; the
    // summary of the real run that follows must count that run alone.
    const ScopedRestore text_groups(g_nTextStringGroups);
    const ScopedRestore graphics_groups(g_nGraphicsDataGroups);
    const ScopedRestore instructions(g_nProcessorInstructions);
    CheckReport report;

    check_scripts(report);
    check_pictures(report);

    OriginalView original;
    report.run(kOriginalTrackPath, [&original] {
        if (WinError code = original.open()) {
            out_printf("Unable to open the original track \"%s\" (Windows error %d), so the MIX "
                       "files cannot be merged with its videos!\n",
                       kOriginalTrackPath, static_cast<int>(code));
            return false;
        }
        return true;
    });
    check_mix_files(report, mix_mode, original);
    original.close();

    return report.print();
}

}  // namespace talv
