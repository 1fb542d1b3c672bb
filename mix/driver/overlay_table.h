// The video-location tables that eight program overlays carry.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/platform.h"
#include "common/track_units.h"
#include "remix_run.h"
#include "video_table.h"

namespace talv {

struct OverlayRecord {
    std::uint32_t region_start;  // ISO offset of the overlay's region; 0 ends the list
    std::uint32_t table_ram;     // RAM address of its table; RAM 0x10000 is the region's first byte
    const char* name;
};

inline constexpr int kOverlayCount = 8;
extern const OverlayRecord aOverlayLocations[kOverlayCount + 1];

// ISO offset of the overlay's video-location block.
[[nodiscard]] constexpr std::uint32_t overlay_block_iso(const OverlayRecord& overlay) {
    return overlay.region_start + overlay.table_ram - kRamBase;
}

// Per video: sector (+1982 bias), size in 16-bit units, frames; 4 bytes each, little-endian.
inline constexpr std::size_t kOverlayBlockSize = 16 * 12;
using OverlayBlock = std::array<std::uint8_t, kOverlayBlockSize>;

// The block as the given video table stands.
[[nodiscard]] OverlayBlock build_overlay_video_block(const VideoTable& table);

// A row of a block read back: the block keeps half the size, so an odd size reads one byte
// short, and a sector that no ISO offset gives reads as a wrapped address.
struct OverlayBlockRow {
    std::uint32_t iso_address;
    std::uint32_t size;
    std::uint32_t frames;
};
using OverlayBlockRows = std::array<OverlayBlockRow, kVideoCount>;

[[nodiscard]] OverlayBlockRows read_overlay_video_block(
    std::span<const std::uint8_t, kOverlayBlockSize> block);

// Writes the block of the run's table into every overlay of the list. 0 or the first failed
// call's code.
[[nodiscard]] WinError update_overlay_video_locations(const RemixRun& run,
                                                      Handle hackable_mapping);

}  // namespace talv
