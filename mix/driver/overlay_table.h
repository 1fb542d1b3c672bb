// The video-location tables that eight program overlays carry.
#pragma once

#include <array>
#include <cstdint>

#include "common/platform.h"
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

// Per video: sector (+1982 bias), size in 16-bit units, frames; 4 bytes each, little-endian.
inline constexpr std::size_t kOverlayBlockSize = 16 * 12;
using OverlayBlock = std::array<std::uint8_t, kOverlayBlockSize>;

// The block as the given video table stands.
[[nodiscard]] OverlayBlock build_overlay_video_block(const VideoTable& table);

// Writes the block of the run's table into every overlay of the list. 0 or the first failed
// call's code.
[[nodiscard]] WinError update_overlay_video_locations(const RemixRun& run,
                                                      Handle hackable_mapping);

}  // namespace talv
