#include "ipl_pass.h"

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/output.h"
#include "common/whole_file.h"
#include "patch/driver/options.h"
#include "patch/driver/pass_steps.h"
#include "patch/text/credits.h"
#include "patch/text/slideshow.h"

namespace talv {

namespace {

static_assert(kIplSlideShowAt + kIplSlideShowRoom == kIplPatchAt);
static_assert(kIplSlideShowRoom == kIplSlideShowSize);
static_assert(kIplPatchAt + kIplPatchCapacity <= kIplAreaSize);
static_assert(sizeof(g_aCreditsLineOffsets) == kIplCreditsTableSize);

}  // namespace

bool install_ipl_patch(std::uint8_t* ipl_area) {
    // A file over the capacity is not read at all: it is refused later, after the tables are
    // in place, and its bytes are never needed.
    std::vector<std::uint8_t> patch;
    bool too_large = false;
    switch (load_whole_file(kIplPatchPath, kIplPatchCapacity, patch)) {
    case WholeFileStatus::NotOpened:
        out_printf("Unable to load patch \"%s\"!\nAborting!\n", kIplPatchPath);
        return false;
    case WholeFileStatus::Unreadable:
        return false;
    case WholeFileStatus::TooLarge:
        too_large = true;
        break;
    case WholeFileStatus::Loaded:
        break;
    }

    std::uint8_t* table = ipl_area + kIplCreditsTableAt;
    for (std::uint32_t offset : g_aCreditsLineOffsets) {
        put_le32(table, offset);
        table += 4;
    }

    if (!read_ipl_slideshow({ipl_area + kIplSlideShowAt, kIplSlideShowRoom})) return false;

    if (too_large) {
        out_printf("IPL patch \"%s\" larger than the IPL free space (12KB)!\nAborting!\n",
                   kIplPatchPath);
        return false;
    }
    if (!patch.empty()) std::memcpy(ipl_area + kIplPatchAt, patch.data(), patch.size());
    // Set over whatever is there, also when the file was empty.
    if (g_bUnlock) ipl_area[kIplUnlockFlagAt] = 1;
    if (g_bArmor) ipl_area[kIplArmorFlagAt] = 1;
    return true;
}

bool patch_ipl_area(const WindowPtrs& section) {
    // Every run starts from the original area, whatever an earlier run left there.
    if (!copy_original_range(section, 0, kIplAreaSize)) {
        out_printf("patch_ipl_area - The IPL area at 0x%08x lies outside its window!\nAborting!\n",
                   kIplAreaIso);
        return false;
    }
    return install_ipl_patch(section.hack(0));
}

}  // namespace talv
