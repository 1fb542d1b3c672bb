#include "edition/check/mix_check.h"

#include <cstdint>
#include <string>

#include "common/output.h"
#include "edition/check/check_hints.h"
#include "edition/run/failure_words.h"
#include "mix/check.h"

namespace talv {

namespace {

// The remix's message for a MIX file it could not open or map gives no cause, or the code
// alone, and ends without a line break; the check says what the code means (too many files
// open, out of memory ...). A missing file or folder is what "Unable to open" says already.
void say_code_words(std::int32_t result) {
    if (result <= 0) return;
    const std::string words = open_failure_words(static_cast<WinError>(result));
    if (!words.empty()) out_write("\n" + words);
}

// The files to blame, with what the remix's own messages leave unsaid.
[[nodiscard]] unsigned check_row(MixFilesCheck& check, int row) {
    const MixRowResult result = check.check_row(row);
    switch (result.stop) {
        case MixRowStop::kNone:
        case MixRowStop::kOther:
            break;
        case MixRowStop::kMixFile:
            say_code_words(result.code);
            break;
        case MixRowStop::kVideoWindow:
            // The remix stops with the code alone; the check says which video it could not see.
            out_printf("%s while mapping the original track's video at 0x%08x!\n",
                       error_words(static_cast<WinError>(result.code)).c_str(), result.video_at);
            break;
    }
    return result.blamed;
}

}  // namespace

std::uint32_t check_mix_files(CheckReport& report, int mix_mode, const OriginalView& original) {
    MixFilesCheck check(mix_mode, original.is_open() ? original.mapping() : kNoHandle);
    for (int row = 0; row < check.rows(); ++row) {
        auto check_this_row = [&check, row] { return check_row(check, row); };
        if (const char* second = check.second_file(row)) {
            report.run({check.first_file(row), second}, check_this_row);
        } else {
            report.run(check.first_file(row), [&check_this_row] { return check_this_row() == 0; });
        }
    }
    return check.old_area_next();
}

}  // namespace talv
