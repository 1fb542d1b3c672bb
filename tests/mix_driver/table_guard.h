// Tests change the video table and the areas as a run does; this puts them back afterwards.
#pragma once

#include <algorithm>
#include <iterator>

#include "mix/driver/mix_options.h"
#include "mix/driver/vid_file.h"
#include "mix/driver/video_table.h"

namespace talv::test {

class VideoTableGuard {
public:
    VideoTableGuard() : m_old(g_OldVideoArea), m_new(g_NewVideoArea) {
        std::copy(std::begin(aVideoLocations), std::end(aVideoLocations), std::begin(m_rows));
    }
    ~VideoTableGuard() {
        std::copy(std::begin(m_rows), std::end(m_rows), std::begin(aVideoLocations));
        g_OldVideoArea = m_old;
        g_NewVideoArea = m_new;
        reset_vid_file_name();
        reset_mix_globals();
    }
    VideoTableGuard(const VideoTableGuard&) = delete;
    VideoTableGuard& operator=(const VideoTableGuard&) = delete;

private:
    VideoRecord m_rows[kVideoCount + 1];
    VideoArea m_old;
    VideoArea m_new;
};

}  // namespace talv::test
