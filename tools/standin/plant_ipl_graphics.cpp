// Stand-in share: IPL area, picture sites, name pictures, bitmaps/ and patches/.
#include "contributions.h"

namespace talv::standin {

// Nothing to plant until this area's passes exist.
void plant_ipl_graphics(TrackImage&, const WorkFolder&) {}

}  // namespace talv::standin
