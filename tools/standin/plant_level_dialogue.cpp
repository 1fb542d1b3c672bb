// Stand-in share: level sections: font code, dialogue sites, scripts.
#include "contributions.h"

namespace talv::standin {

// Nothing to plant until this area's passes exist.
void plant_level_dialogue(TrackImage&, const WorkFolder&) {}

}  // namespace talv::standin
