// Stand-in share: text/: weapon lists, credits, slide shows, dialogue scripts.
#include "contributions.h"

namespace talv::standin {

// Nothing to plant until this area's passes exist.
void plant_text_inputs(TrackImage&, const WorkFolder&) {}

}  // namespace talv::standin
