/*
 * A fixed result of -1 and two functions that print nothing.
 */
#include "remix_loop.h"
#include "video_stats.h"
namespace talv {
std::int32_t remix_videos(Handle, Handle) { return -1; }
void show_video_stats() {}
void show_video_graph() {}
}
