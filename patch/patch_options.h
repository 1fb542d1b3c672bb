// talv-patch's options as one value: parsed from the words, then read by the steps. Each
// default is the value of a run without options.
#pragma once

#include <cstdint>

namespace talv {

struct PatchOptions {
    std::uint8_t bHam = 0;           // "-ham": display all dialog messages
    std::uint8_t bHrm = 0;           // "-hrm": keep repeating message 0 or all
    std::uint8_t bDbc4 = 0;          // "-dbc4": delay 4 (not 3) between glyphs
    std::int32_t nAltIcons = 1;      // "-alt1".."-alt4" store 0..3
    std::int32_t nWeaponMenu = 5;    // "-wpn1".."-wpn7" store 0..6
    std::uint8_t bUnlock = 0;        // "-unlock"
    std::uint8_t bArmor = 0;         // "-armor"
    std::int32_t nTextColor = 0x19E2;  // "-tUVYY": U in bits 12-15, V in 8-11, Y in 0-7

    friend bool operator==(const PatchOptions&, const PatchOptions&) = default;
};

}  // namespace talv
