// The input check's loads of the pictures the patch run places and of the IPL patch: the
// patch's own loaders, into heap buffers, so the run's name picture buffers stay untouched.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "patch/check.h"
#include "patch/hooks/binary_file.h"
#include "patch/hooks/graphics.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/hooks/name_pictures.h"
#include "patch/patch_run.h"

namespace talv {

namespace {

// The loader's capacity for the file, with its refusals and messages.
void check_picture(LoadReport& report, PatchRun& run, const char* path, std::size_t capacity) {
    report.run(path, [&run, path, capacity] {
        std::vector<std::uint8_t> buffer(capacity);
        return load_binary_file(run, buffer.data(), capacity, path);
    });
}

}  // namespace

void check_pictures_and_ipl_patch(LoadReport& report) {
    PatchRun run;  // only its counters are touched
    check_picture(report, run, kTitleScreenPath, kTitleScreenCapacity);
    check_picture(report, run, kZoneSubtitlesPath, kZoneSubtitlesCapacity);
    for (int row = 0; row < kKelmorvinNameRows; ++row) {
        const KelmorvinNameLocation& names = aKelmorvinNameLocations[row];
        check_picture(report, run, names.palette_file, kNamePaletteCapacity);
        check_picture(report, run, names.char_file, kNameCharsCapacity);
    }
    report.run(kIplPatchPath, [] { return accept_ipl_patch(load_ipl_patch_file().status); });
}

}  // namespace talv
