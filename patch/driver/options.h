// Option variables (set by the command line, read-only afterwards) and the run counters
// (only ever added to; printed by the summary).
#pragma once

#include <cstdint>

namespace talv {

extern std::uint8_t g_bHam;            // "-ham": display all dialog messages
extern std::uint8_t g_bHrm;            // "-hrm": keep repeating message 0 or all
extern std::uint8_t g_bDbc4;           // "-dbc4": delay 4 (not 3) between glyphs
extern std::int32_t g_nAltIcons;       // "-alt1".."-alt4" store 0..3
extern std::int32_t g_nWeaponMenu;     // "-wpn1".."-wpn7" store 0..6
extern std::uint8_t g_bUnlock;         // "-unlock"
extern std::uint8_t g_bArmor;          // "-armor"
extern std::int32_t g_nTextColor;      // "-tUVYY": U in bits 12-15, V in 8-11, Y in 0-7

extern std::int32_t g_nTextStringGroups;
extern std::int32_t g_nGraphicsDataGroups;
extern std::int32_t g_nProcessorInstructions;

// Back to the defaults of a run without options, counters at 0.
void reset_patch_options();

// Everything a fresh run starts from (each test starts here): the options and counters, and
// the state other folders keep for a run (the credits table and its "Processing" flag).
// Defined in run_state.cpp, which may see every folder.
void reset_patch_globals();

}  // namespace talv
