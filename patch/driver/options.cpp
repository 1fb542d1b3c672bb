/*
 * Defines the option and counter globals and a reset to their starting values. Each default stands
 * both here and in the reset, so change the two together.
 */
#include "options.h"

namespace talv {

std::uint8_t g_bHam = 0;
std::uint8_t g_bHrm = 0;
std::uint8_t g_bDbc4 = 0;
// The value "-alt2" stores; the 5 below is that of "-wpn6".
std::int32_t g_nAltIcons = 1;
std::int32_t g_nWeaponMenu = 5;
std::uint8_t g_bUnlock = 0;
std::uint8_t g_bArmor = 0;
std::int32_t g_nTextColor = 0x19E2;

std::int32_t g_nTextStringGroups = 0;
std::int32_t g_nGraphicsDataGroups = 0;
std::int32_t g_nProcessorInstructions = 0;

void reset_patch_options() {
    g_bHam = 0;
    g_bHrm = 0;
    g_bDbc4 = 0;
    g_nAltIcons = 1;
    g_nWeaponMenu = 5;
    g_bUnlock = 0;
    g_bArmor = 0;
    g_nTextColor = 0x19E2;
    g_nTextStringGroups = 0;
    g_nGraphicsDataGroups = 0;
    g_nProcessorInstructions = 0;
}

}  // namespace talv
