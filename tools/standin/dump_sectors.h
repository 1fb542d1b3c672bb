// One raw 2352-byte sector of a stand-in disc, made from what the disc holds there.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "disc/sector_codec.h"
#include "dump_layout.h"

namespace talv::standin {

// The subheader of every MODE2 form 1 sector, gaps too: file 0, channel 0, submode data.
inline constexpr std::array<std::uint8_t, kSubheaderBytes> kDumpSubheader = {0x00, 0x00, 0x08,
                                                                             0x00};

// Absolute sector `sector` of the disc; user is the original's sector when the disc holds one
// there, and is not read otherwise. False when the codec refused the sector.
[[nodiscard]] bool write_raw_sector(const StandinDisc& disc, std::uint32_t sector,
                                    std::span<const std::uint8_t> user,
                                    std::span<std::uint8_t, kRawSectorBytes> out);

}  // namespace talv::standin
