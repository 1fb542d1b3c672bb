/*
 * Defines the lists that the fixed passes apply. Each holds only patch_end(), whose ram_offset of
 * 0 ends the list at once, so no record is written. The include of patch_plan.h is needed for
 * linking: constexpr alone would make the arrays private to this file, and the earlier extern
 * declarations keep them visible to the pass table.
 */
#include "patch_plan.h"

#include "handlers.h"

namespace talv {

// The records arrive with the patch plan; until then each list is only its terminator.
constexpr PatchRecord aFrontEndPatches[] = {patch_end()};
constexpr PatchRecord aFrontEndHooks[] = {patch_end()};
constexpr PatchRecord aFrontEndStringPatches[] = {patch_end()};
constexpr PatchRecord aFrontEndWeaponPatches[] = {patch_end()};
constexpr PatchRecord aFrontEnd2StringPatches[] = {patch_end()};
constexpr PatchRecord aFrontEnd2WeaponPatches[] = {patch_end()};
constexpr PatchRecord aRegion139EAPatches[] = {patch_end()};
constexpr PatchRecord aRegion139EAPatches2[] = {patch_end()};
constexpr PatchRecord aZoneSubtitlePatches[] = {patch_end()};
constexpr PatchRecord aKelmorvinIntroPatches[] = {patch_end()};
constexpr PatchRecord aLevel21Patches[] = {patch_end()};
constexpr PatchRecord aRegion126800Patches[] = {patch_end()};
constexpr PatchRecord aEndOfGamePatches[] = {patch_end()};
constexpr PatchRecord aRegion14B1APatches[] = {patch_end()};

}  // namespace talv
