#include "picture_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "patch/hooks/binary_file.h"
#include "patch/hooks/graphics.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/hooks/name_pictures.h"

namespace talv {

namespace {

// The patcher's own loader, into a heap buffer of the capacity it uses: the same refusals and
// messages, and the name pictures' shared buffers stay untouched.
bool check_picture(const char* path, std::size_t capacity) {
    std::vector<std::uint8_t> buffer(capacity);
    return load_binary_file(buffer.data(), capacity, path);
}

// The IPL pass's refusals of its patch file: one that cannot be opened, one over the room.
bool check_ipl_patch() {
    Platform& os = platform();
    Handle file = kNoHandle;
    if (os.open_file(kIplPatchPath, Access::Read, file) != kErrorSuccess) {
        out_printf("Unable to load patch \"%s\"!\nAborting!\n", kIplPatchPath);
        return false;
    }
    std::uint64_t size = 0;
    const WinError sized = os.get_file_size(file, size);
    (void)os.close_handle(file);  // read-only: nothing of it to lose
    if (sized != kErrorSuccess) {
        out_printf("Unable to load patch \"%s\"!\nAborting!\n", kIplPatchPath);
        return false;
    }
    if (size > kIplPatchCapacity) {
        out_printf("IPL patch \"%s\" larger than the IPL free space (12KB)!\nAborting!\n",
                   kIplPatchPath);
        return false;
    }
    return true;
}

}  // namespace

void check_pictures(CheckReport& report) {
    report.run(kTitleScreenPath, [] { return check_picture(kTitleScreenPath, kTitleScreenCapacity); });
    report.run(kZoneSubtitlesPath,
               [] { return check_picture(kZoneSubtitlesPath, kZoneSubtitlesCapacity); });
    for (int row = 0; row < kKelmoravinNameRows; ++row) {
        const KelmoravinNameLocation& names = aKelmoravinNameLocations[row];
        report.run(names.palette_file,
                   [&names] { return check_picture(names.palette_file, kNamePaletteCapacity); });
        report.run(names.char_file,
                   [&names] { return check_picture(names.char_file, kNameCharsCapacity); });
    }
    report.run(kIplPatchPath, check_ipl_patch);
}

}  // namespace talv
