/*
 * Rebuilds the IPL area in layers: the original bytes, the credits offset table, the slide show,
 * the patch file and last the two option flags. patch_ipl_area restores the original and calls
 * install_ipl_patch for the rest. The order matters because the flags must be set after the patch
 * file is copied, which could otherwise overwrite them.
 */
#include "ipl_pass.h"

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/output.h"
#include "patch/pass_steps.h"
#include "patch/text/credits.h"
#include "patch/text/slideshow.h"

namespace talv {

namespace {

// The slide show must end exactly where the patch file begins, so neither overwrites the other.
static_assert(kIplSlideShowAt + kIplSlideShowRoom == kIplPatchAt);
static_assert(kIplSlideShowRoom == kIplSlideShowSize);
static_assert(kIplPatchAt + kIplPatchCapacity <= kIplAreaSize);
// Lets the loop in install_ipl_patch write every offset as 4 bytes and end exactly at the table's
// end.
static_assert(sizeof(PatchRun::aCreditsLineOffsets) == kIplCreditsTableSize);

}  // namespace

IplPatchFile load_ipl_patch_file() {
    IplPatchFile file;
    file.status = load_whole_file(kIplPatchPath, kIplPatchCapacity, file.bytes);
    return file;
}

bool accept_ipl_patch(WholeFileStatus status) {
    switch (status) {
    case WholeFileStatus::Loaded:
        return true;
    case WholeFileStatus::NotOpened:
        out_printf("Unable to load patch \"%s\"!\nAborting!\n", kIplPatchPath);
        return false;
    case WholeFileStatus::TooLarge:
        out_printf("IPL patch \"%s\" larger than the IPL free space (12KB)!\nAborting!\n",
                   kIplPatchPath);
        return false;
    // Fails without a message, unlike the other two failures.
    case WholeFileStatus::Unreadable:
        return false;
    }
    return false;
}

bool install_ipl_patch(PatchRun& run, std::uint8_t* ipl_area) {
    // Loaded before anything is written, so a file that cannot be opened or read stops the step
    // with the tables not yet placed.
    const IplPatchFile patch = load_ipl_patch_file();
    // A file over the capacity is refused only after the tables are in place.
    if (patch.status != WholeFileStatus::TooLarge && !accept_ipl_patch(patch.status)) return false;

    std::uint8_t* table = ipl_area + kIplCreditsTableAt;
    for (std::uint32_t offset : run.aCreditsLineOffsets) {
        put_le32(table, offset);
        table += 4;
    }

    if (!read_ipl_slideshow(run, {ipl_area + kIplSlideShowAt, kIplSlideShowRoom})) return false;

    // Only TooLarge can still fail here, as the other failures returned above.
    if (!accept_ipl_patch(patch.status)) return false;
    if (!patch.bytes.empty()) std::memcpy(ipl_area + kIplPatchAt, patch.bytes.data(), patch.bytes.size());
    // Set over whatever is there, also when the file was empty.
    if (run.options.bUnlock) ipl_area[kIplUnlockFlagAt] = 1;
    if (run.options.bArmor) ipl_area[kIplArmorFlagAt] = 1;
    return true;
}

bool patch_ipl_area(PatchRun& run, const WindowPtrs& section) {
    // Every run starts from the original area, whatever an earlier run left there.
    if (!copy_original_range(section, 0, kIplAreaSize)) {
        out_printf("patch_ipl_area - The IPL area at 0x%08x lies outside its window!\nAborting!\n",
                   kIplAreaIso);
        return false;
    }
    return install_ipl_patch(run, section.hack(0));
}

}  // namespace talv
