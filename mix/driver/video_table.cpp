#include "video_table.h"

namespace talv {

// clang-format off
const VideoTable aVideoLocations = {{
    // ISO addr   sector  size      frames no  new  MIX file                 subtitle MIX file
    {0x00129000,   2576, 33553892,  1871,  0, 0, "subtitles/talv01.mix", "subtitles/subs01.mix"},
    {0x02129000,  18960, 34345790,  1752,  1, 0, "subtitles/talv02.mix", "subtitles/subs02.mix"},
    {0x041EA800,  35731, 20587416,  1042,  2, 0, "subtitles/talv03.mix", "subtitles/subs03.mix"},
    {0x0558D000,  45784, 20913968,   999,  3, 0, "subtitles/talv04.mix", "subtitles/subs04.mix"},
    {0x0697F000,  55996,  9551274,   468,  4, 0, "subtitles/talv05.mix", "subtitles/subs05.mix"},
    {0x0729B000,  60660,  7041644,   399,  5, 0, "subtitles/talv06.mix", "subtitles/subs06.mix"},
    {0x07952800,  64099,  9340662,   597,  6, 0, "subtitles/talv07.mix", "subtitles/subs07.mix"},
    {0x0823B000,  68660,  7310962,   388,  7, 0, "subtitles/talv08.mix", "subtitles/subs08.mix"},
    {0x08934000,  72230,  7906182,   376,  8, 0, "subtitles/talv09.mix", "subtitles/subs09.mix"},
    {0x090BE800,  76091, 11295808,   592,  9, 0, "subtitles/talv10.mix", "subtitles/subs10.mix"},
    {0x09B84800,  81607, 35383336,  2134, 10, 0, "subtitles/talv11.mix", "subtitles/subs11.mix"},
    {0x0BD43800,  98885, 11631044,   568, 11, 1, "subtitles/talv12.mix", "subtitles/subs12.mix"},
    {0x0C85B800, 104565,  3519194,   184, 12, 0, "subtitles/talv13.mix", "subtitles/subs13.mix"},
    {0x0CBB7000, 106284,  3121306,   177, 13, 0, "subtitles/talv14.mix", "subtitles/subs14.mix"},
    {0x0CEB1800, 107809,  3822576,   177, 14, 0, "subtitles/talv15.mix", "subtitles/subs15.mix"},
    {0x0D257000, 109676,  4497930,   243, 15, 0, "subtitles/talv16.mix", "subtitles/subs16.mix"},
    {0,               0,        0,     0,  0, 0, nullptr,                nullptr},
}};
// clang-format on

}  // namespace talv
