// Stand-in share: the 16 videos, overlay tables and subtitles/ MIX files.
#include "contributions.h"

namespace talv::standin {

// Nothing to plant until this area's passes exist.
void plant_videos(TrackImage&, const WorkFolder&) {}

}  // namespace talv::standin
