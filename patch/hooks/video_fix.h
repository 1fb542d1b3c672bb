// The video fix pass's table: nine program sections that hold a copy of the game's video code.
#pragma once

#include <cstdint>

namespace talv {

inline constexpr int kVideoHackRows = 9;

// RAM pointers: RAM X of a section lies at ISO key + X - 0x10000.
struct VideoHackLocation {
    std::uint32_t key;        // ISO offset of the section's RAM 0x10000
    std::uint32_t jump_site;  // becomes a jr to the new video routine
    std::uint32_t call_site;  // becomes a jal to it
    std::uint32_t bg2_site;   // mov r10, r4 that becomes mov r9, r4; 0 = none
};

extern const VideoHackLocation aVideoHackLocations[kVideoHackRows + 1];

}  // namespace talv
