/*
 * Each call rebuilds one picture block from its original bytes, then overlays a palette and
 * characters read from two files. The block's key ties a call to its table row, and the run's two
 * buffers carry the file data to the hackable view. Nothing is written to that view until the key
 * check, the window check and both loads have succeeded.
 */
#include "name_pictures.h"

#include <cstring>

#include "binary_file.h"
#include "common/output.h"
#include "patch/pass_steps.h"

namespace talv {

// clang-format off
const KelmorvinNameLocation aKelmorvinNameLocations[kKelmorvinNameRows + 1] = {
    {0x15BAA000, "bitmaps/subtitle-s0.rgb", "bitmaps/subtitle-s0.chr"},  // 0
    {0x15BB0800, "bitmaps/subtitle-s1.rgb", "bitmaps/subtitle-s1.chr"},  // 1
    {0x15BB7000, "bitmaps/subtitle-s2.rgb", "bitmaps/subtitle-s2.chr"},  // 2
    {0x15BBD800, "bitmaps/subtitle-s3.rgb", "bitmaps/subtitle-s3.chr"},  // 3
    {0x15BC4000, "bitmaps/subtitle-s4.rgb", "bitmaps/subtitle-s4.chr"},  // 4
    {0x15BCA800, "bitmaps/subtitle-s5.rgb", "bitmaps/subtitle-s5.chr"},  // 5
    {0x15BD1000, "bitmaps/subtitle-s6.rgb", "bitmaps/subtitle-s6.chr"},  // 6
    {0x00000000, nullptr,                   nullptr},
};
// clang-format on

std::uint32_t name_picture_key(int row) {
    // The closing row counts as out of range too: row 7 gives 0, just like row -1.
    if (row < 0 || row >= kKelmorvinNameRows) return 0;
    return aKelmorvinNameLocations[row].key;
}

// Its two messages keep the older spelling "Kelmoravin": users and scripts know that text.
bool hack_kelmorvin_name(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section) {
    // A bad row yields key 0, so refusing 0 as well keeps a caller's 0 from matching it and
    // indexing past the table below.
    if (name_picture_key(row) != key || key == 0) {
        out_printf("Mismatch between aKelmoravinNameLocations[] & code!\nAborting!\n");
        return false;
    }
    if (!section.contains(0, kNameBlockSize)) {
        out_printf(
            "hack_kelmoravin_name - The block at 0x%08x lies outside its window!\nAborting!\n", key);
        return false;
    }
    const KelmorvinNameLocation& location = aKelmorvinNameLocations[row];
    // Row 0 starts from clean buffers, as a pass run twice on one run must.
    if (row == 0) {
        run.aNamePalette.fill(0);
        run.aNameCharacters.fill(0);
    }
    // Both files are read whole before the block is touched.
    if (!load_binary_file(run, run.aNamePalette.data(), kNamePaletteCapacity, location.palette_file) ||
        !load_binary_file(run, run.aNameCharacters.data(), kNameCharsCapacity, location.char_file)) {
        return false;
    }
    // This discards earlier changes to the block in the hackable view, so it must come before the
    // overlays.
    std::memcpy(section.hack(0), section.orig(0), kNameBlockSize);
    std::memcpy(section.hack(kNamePaletteAt), run.aNamePalette.data(), kNamePaletteUsed);
    for (std::size_t piece = 0; piece < 3; ++piece) {
        // Piece 2 takes file bytes 2048 to 3071 and ends at 0x6800, exactly the block size checked
        // above.
        std::memcpy(section.hack(aNameCharsAt[piece]), run.aNameCharacters.data() + piece * kNameCharsPiece,
                    kNameCharsPiece);
    }
    run.nGraphicsDataGroups += 2;
    return true;
}

}  // namespace talv
