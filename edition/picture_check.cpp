#include "picture_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/output.h"
#include "common/whole_file.h"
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

// The IPL pass's refusals of its patch file, with its messages (an unreadable file has none of
// its own; the check's file line still names it).
bool check_ipl_patch() {
    std::vector<std::uint8_t> patch;
    switch (load_whole_file(kIplPatchPath, kIplPatchCapacity, patch)) {
        case WholeFileStatus::Loaded:
            return true;
        case WholeFileStatus::NotOpened:
            out_printf("Unable to load patch \"%s\"!\nAborting!\n", kIplPatchPath);
            return false;
        case WholeFileStatus::TooLarge:
            out_printf("IPL patch \"%s\" larger than the IPL free space (12KB)!\nAborting!\n",
                       kIplPatchPath);
            return false;
        case WholeFileStatus::Unreadable:
            return false;
    }
    return false;
}

}  // namespace

void check_pictures(CheckReport& report) {
    report.run(kTitleScreenPath, [] { return check_picture(kTitleScreenPath, kTitleScreenCapacity); });
    report.run(kZoneSubtitlesPath,
               [] { return check_picture(kZoneSubtitlesPath, kZoneSubtitlesCapacity); });
    for (int row = 0; row < kKelmorvinNameRows; ++row) {
        const KelmorvinNameLocation& names = aKelmorvinNameLocations[row];
        report.run(names.palette_file,
                   [&names] { return check_picture(names.palette_file, kNamePaletteCapacity); });
        report.run(names.char_file,
                   [&names] { return check_picture(names.char_file, kNameCharsCapacity); });
    }
    report.run(kIplPatchPath, check_ipl_patch);
}

}  // namespace talv
