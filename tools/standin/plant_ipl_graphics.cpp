// Stand-in share: IPL area, picture sites, name pictures, bitmaps/ and patches/.
//
// The check bytes of the handler rows themselves come from the patch list share; this share
// adds what the handlers compare beyond them, filler wherever a copy from the original must
// show, and invented picture and patch files of plausible sizes.
#include <string>
#include <vector>

#include "contributions.h"
#include "patch/driver/ipl_vectors.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_record.h"
#include "patch/driver/v810.h"
#include "patch/handlers.h"
#include "patch/hooks/graphics.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/hooks/name_pictures.h"

namespace talv::standin {

namespace {

std::vector<std::uint8_t> gradient(std::size_t count, std::uint32_t step, std::uint8_t start) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(start + (i * step) / 64);
    }
    return bytes;
}

// Stand-in patch file: a 12-byte header (flag bytes 0 and 2 clear), the 49 vector slots each
// a jr to one shared return, and that return ("jmp [r31]").
std::vector<std::uint8_t> standin_ipl_patch() {
    constexpr std::uint32_t kReturnRam = kLastIplVector + kIplVectorSpacing;  // 0xB2D0
    std::vector<std::uint8_t> bytes(kReturnRam - kIplPatchRam + 2, 0);
    const char aTag[] = "TALV-STAND";  // bytes 3 to 11: free for the assembler's use
    for (std::size_t i = 0; i + 1 < sizeof aTag && 3 + i < 12; ++i) {
        bytes[3 + i] = static_cast<std::uint8_t>(aTag[i]);
    }
    for (int n = 0; n < kIplVectorCount; ++n) {
        const std::uint32_t at = ipl_vector(n);
        put_v810_word(&bytes[at - kIplPatchRam], v810_jr(kReturnRam, at));
    }
    bytes[kReturnRam - kIplPatchRam] = 0x1F;  // jmp [r31] = 0x181F
    bytes[kReturnRam - kIplPatchRam + 1] = 0x18;
    return bytes;
}

}  // namespace

void plant_ipl_graphics(TrackImage& original, const WorkFolder& work) {
    // The IPL area, so its fresh copy from the original shows in the hackable track.
    original.fill_pattern(kIplAreaIso, static_cast<std::uint32_t>(kIplAreaSize), 0x1B);

    // Every cursor and font row: the font code at site + 0x5C, and picture filler around it that
    // the handler clears (the row's own two check bytes at the site are left alone).
    std::uint32_t seed = 0x40;
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        for (const PatchRecord* list : pass.lists) {
            if (list == nullptr) continue;
            for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
                if (record->kind() != kPatchHandler || record->handler != hack_cursor_and_font) {
                    continue;
                }
                const std::uint32_t site = pass.region_start + record->ram_offset - kRamBase;
                original.fill_pattern(site + 2, kCursorFontCheckAt - 2, seed++);
                original.put(site + kCursorFontCheckAt, aCursorFontCheck);
                original.fill_pattern(site + kCursorFontCheckAt + 4, 0x200, seed++);
            }
        }
    }

    // Name picture blocks: filler, so the fresh copy around the placed pictures shows.
    for (int row = 0; aKelmorvinNameLocations[row].key != 0; ++row) {
        const KelmorvinNameLocation& location = aKelmorvinNameLocations[row];
        original.fill_pattern(location.key, static_cast<std::uint32_t>(kNameBlockSize),
                              0x70 + static_cast<std::uint32_t>(row));
        // 16 colours, and 96 characters of 32 bytes: the three 1024-byte pieces the block uses.
        work.write_bytes(location.palette_file, gradient(32, 97, static_cast<std::uint8_t>(row)));
        work.write_bytes(location.char_file,
                         gradient(3 * 1024, 5 + static_cast<std::uint32_t>(row), 0x11));
    }

    work.write_bytes(kIplPatchPath, standin_ipl_patch());
    // A title screen well inside its capacity, and 72 zone subtitle characters of 32 bytes
    // (the 2 x 36 numbered cells of the zone map).
    work.write_bytes(kTitleScreenPath, gradient(40000, 3, 0x20));
    work.write_bytes(kZoneSubtitlesPath, gradient(72 * 32, 11, 0x00));
}

}  // namespace talv::standin
