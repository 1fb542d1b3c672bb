// The video fix pass's table: nine program sections that hold a copy of the game's video code.
#pragma once

#include <cstdint>
#include <optional>

#include "patch/driver/place_check.h"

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

// What hack_video_section compares in a section, at its RAM addresses: either half of the
// video code will do, the jump site's or the call site's.
struct VideoFixChecks {
    PlaceCheck jump;                // first half of an out.b
    PlaceCheck call;                // bytes 2 and 3 of the call site's instruction
    std::optional<PlaceCheck> bg2;  // mov r10, r4, where the section has the BG2 fix
};

[[nodiscard]] VideoFixChecks video_fix_checks(const VideoHackLocation& section);

}  // namespace talv
