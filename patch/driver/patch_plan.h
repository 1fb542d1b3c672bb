// The fourteen patch lists of the fixed-region passes, in the order they are applied.
#pragma once

#include "patch_record.h"

namespace talv {

extern const PatchRecord aFrontEndPatches[];
extern const PatchRecord aFrontEndHooks[];
extern const PatchRecord aFrontEndStringPatches[];
extern const PatchRecord aFrontEndWeaponPatches[];
extern const PatchRecord aFrontEnd2StringPatches[];
extern const PatchRecord aFrontEnd2WeaponPatches[];
extern const PatchRecord aRegion139EAPatches[];
extern const PatchRecord aRegion139EAPatches2[];
extern const PatchRecord aZoneSubtitlePatches[];
extern const PatchRecord aKelmorvinIntroPatches[];
extern const PatchRecord aLevel21Patches[];
extern const PatchRecord aRegion126800Patches[];
extern const PatchRecord aEndOfGamePatches[];
extern const PatchRecord aRegion14B1APatches[];

}  // namespace talv
