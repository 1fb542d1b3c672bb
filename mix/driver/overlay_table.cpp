/*
 * Encodes the video table as a compact little-endian block, decodes such a block, and writes the
 * same block into each listed overlay of the hackable track. The writer builds the block once,
 * then maps, updates and finishes one overlay's view at a time.
 */
#include "overlay_table.h"


#include "common/byte_order.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "page_writes.h"

namespace talv {

// clang-format off
const OverlayRecord aOverlayLocations[kOverlayCount + 1] = {
    // region      table RAM  name
    {0x00009000, 0x00019394, "Main Front End"},
    {0x12566000, 0x00035AAC, "Music Test Mode"},
    {0x125A6000, 0x00012D68, "Play Regular Video"},
    {0x138BA000, 0x000170DC, "Play Kelmorvin Intro"},
    {0x14A4A000, 0x000DC5F4, "Play End-of-Game Video"},
    {0x126AA000, 0x000CAFD4, "Anime Mode, Level 1 (normal)"},
    {0x13ACA000, 0x000CAFB8, "Anime Mode, Level 1 (easy)"},
    {0x1428A000, 0x000CB020, "Anime Mode, Level 1 (hard)"},
    {0,          0,          nullptr},
};
// clang-format on

OverlayBlock build_overlay_video_block(const VideoTable& table) {
    OverlayBlock block{};
    for (int i = 0; i < kVideoCount; ++i) {
        const VideoRecord& row = table[static_cast<std::size_t>(i)];
        std::uint8_t* entry = block.data() + 12 * i;
        // The bias is in bytes and goes on before the shift: ISO offset 0x800 becomes 1 + 1982 =
        // sector 1983. Offset bits below 2048 are lost.
        put_le32(entry, (row.iso_address + kDiscSectorBias) >> 11);
        // Halving drops the lowest bit: 0x1001 is stored as 0x800 and reads back as 0x1000.
        put_le32(entry + 4, row.size >> 1);
        put_le32(entry + 8, row.frames);
    }
    return block;
}

OverlayBlockRows read_overlay_video_block(std::span<const std::uint8_t, kOverlayBlockSize> block) {
    OverlayBlockRows rows{};
    for (int i = 0; i < kVideoCount; ++i) {
        const std::uint8_t* entry = block.data() + 12 * i;
        rows[static_cast<std::size_t>(i)] = {(get_le32(entry) << 11) - kDiscSectorBias,
                                             get_le32(entry + 4) << 1, get_le32(entry + 8)};
    }
    return rows;
}

WinError update_overlay_video_locations(const RemixRun& run, Handle hackable_mapping) {
    // Taken from the table as it stands now, so the rows must already hold their final addresses,
    // sizes and frame counts.
    const OverlayBlock block = build_overlay_video_block(run.aVideoLocations);
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        out_printf("Updating video locations for program overlay \"%s\".\n", overlay->name);
        // For the first overlay: 0x9000 + 0x19394 - 0x10000 = 0x12394.
        const std::uint32_t target = overlay_block_iso(*overlay);
        TrackView window;
        if (WinError code = window.map_single(hackable_mapping, Access::ReadWrite,
                                              run.nAllocationGranularity, target, block.size())) {
            // Overlays earlier in the list keep their new block; nothing is rolled back.
            return code;
        }
        // A re-run finds the same block in place: its page is left clean.
        (void)copy_changed_pages({window.region(), block.size()}, block,
                                 view_page_store(window.hackable_view(), window.misalignment()));
        if (WinError code = window.finish(true)) return code;
    }
    return kErrorSuccess;
}

}  // namespace talv
