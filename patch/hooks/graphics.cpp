#include "common/output.h"
#include "patch/driver/handlers.h"

namespace talv {

// Placeholders until the graphics handlers land; no list refers to them yet.
bool hack_cursor_and_font(const PatchRecord&, const WindowPtrs&) {
    out_printf("hack_cursor_and_font - not built yet!\nAborting!\n");
    return false;
}
bool read_titlescreen_file(const PatchRecord&, const WindowPtrs&) {
    out_printf("read_titlescreen_file - not built yet!\nAborting!\n");
    return false;
}
bool read_zone_subtitles_file(const PatchRecord&, const WindowPtrs&) {
    out_printf("read_zone_subtitles_file - not built yet!\nAborting!\n");
    return false;
}

}  // namespace talv
