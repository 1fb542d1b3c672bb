#include "common/output.h"
#include "patch/driver/handlers.h"

namespace talv {

// Placeholder until the compiler lands; no list refers to it yet.
bool read_intro_slideshow(const PatchRecord&, const WindowPtrs&) {
    out_printf("read_intro_slideshow - not built yet!\nAborting!\n");
    return false;
}

}  // namespace talv
