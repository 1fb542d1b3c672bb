// Tests change the video table and the areas as a run does; this puts them back afterwards.
#pragma once

#include "mix/driver/mix_options.h"
#include "mix/driver/vid_file.h"
#include "mix/driver/video_table.h"

namespace talv::test {

class VideoTableGuard {
public:
    VideoTableGuard() = default;
    ~VideoTableGuard() {
        reset_vid_file_name();
        reset_mix_globals();
    }
    VideoTableGuard(const VideoTableGuard&) = delete;
    VideoTableGuard& operator=(const VideoTableGuard&) = delete;

private:
    VideoTableSnapshot m_table;
};

}  // namespace talv::test
