// Each area's share of the stand-in disc, one file each.
#pragma once

#include "standin.h"

namespace talv::standin {

void plant_patch_lists(TrackImage& original, const WorkFolder& work);

}  // namespace talv::standin
