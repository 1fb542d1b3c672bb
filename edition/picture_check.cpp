#include "picture_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check_hints.h"
#include "common/output.h"
#include "patch/hooks/binary_file.h"
#include "patch/hooks/graphics.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/hooks/name_pictures.h"

namespace talv {

namespace {

// The patcher's own loader, into a heap buffer of the capacity it uses: the same refusals and
// messages, and the run's name picture buffers stay untouched. A file it could not open for
// another reason than its absence has the reason said after the message.
bool check_picture(PatchRun& run, const char* path, std::size_t capacity) {
    std::vector<std::uint8_t> buffer(capacity);
    if (load_binary_file(run, buffer.data(), capacity, path)) return true;
    out_write(open_failure_words(open_failure_code(path)));
    return false;
}

}  // namespace

void check_pictures(CheckReport& report, PatchRun& run) {
    report.run(kTitleScreenPath,
               [&run] { return check_picture(run, kTitleScreenPath, kTitleScreenCapacity); });
    report.run(kZoneSubtitlesPath,
               [&run] { return check_picture(run, kZoneSubtitlesPath, kZoneSubtitlesCapacity); });
    for (int row = 0; row < kKelmorvinNameRows; ++row) {
        const KelmorvinNameLocation& names = aKelmorvinNameLocations[row];
        report.run(names.palette_file,
                   [&run, &names] { return check_picture(run, names.palette_file, kNamePaletteCapacity); });
        report.run(names.char_file,
                   [&run, &names] { return check_picture(run, names.char_file, kNameCharsCapacity); });
    }
    // The IPL pass's own loader and refusals.
    report.run(kIplPatchPath, [] {
        if (accept_ipl_patch(load_ipl_patch_file().status)) return true;
        out_write(open_failure_words(open_failure_code(kIplPatchPath)));
        return false;
    });
}

}  // namespace talv
