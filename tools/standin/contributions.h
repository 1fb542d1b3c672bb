// Each area's share of the stand-in disc, one file each.
#pragma once

#include "standin.h"

namespace talv::standin {

void plant_patch_lists(TrackImage& original, const WorkFolder& work);  // check bytes of every patch list record
void plant_level_dialogue(TrackImage& original, const WorkFolder& work);  // level sections: font code, dialogue sites, scripts
void plant_text_inputs(TrackImage& original, const WorkFolder& work);  // text/: weapon lists, credits, slide shows, dialogue scripts
void plant_ipl_graphics(TrackImage& original, const WorkFolder& work);  // IPL area, picture sites, name pictures, bitmaps/ and patches/
void plant_level_screen(TrackImage& original, const WorkFolder& work);  // HUD, weapon screen, LoadDead, repair and video fix sites
void plant_videos(TrackImage& original, const WorkFolder& work);  // the 16 videos, overlay tables and subtitles/ MIX files

}  // namespace talv::standin
