// Stand-in share: HUD, weapon screen, LoadDead, repair and video fix sites.
#include "contributions.h"

namespace talv::standin {

// Nothing to plant until this area's passes exist.
void plant_level_screen(TrackImage&, const WorkFolder&) {}

}  // namespace talv::standin
