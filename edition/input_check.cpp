#include "input_check.h"

#include <cstdint>

#include "check_report.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "mix_check.h"
#include "original_view.h"
#include "patch/driver/options.h"
#include "picture_check.h"
#include "script_check.h"

namespace talv {

namespace {

// The compilers and loaders add to talv-patch's run counters as they would in the run; the
// summary of the real run that follows must count that run alone.
class RunCounterScope {
public:
    RunCounterScope()
        : m_text(g_nTextStringGroups),
          m_graphics(g_nGraphicsDataGroups),
          m_instructions(g_nProcessorInstructions) {}
    ~RunCounterScope() {
        g_nTextStringGroups = m_text;
        g_nGraphicsDataGroups = m_graphics;
        g_nProcessorInstructions = m_instructions;
    }
    RunCounterScope(const RunCounterScope&) = delete;
    RunCounterScope& operator=(const RunCounterScope&) = delete;

private:
    std::int32_t m_text;
    std::int32_t m_graphics;
    std::int32_t m_instructions;
};

}  // namespace

InputCheckResult check_all_inputs(int mix_mode) {
    RunCounterScope counters;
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
