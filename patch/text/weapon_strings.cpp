#include "common/output.h"
#include "patch/driver/handlers.h"

namespace talv {

// Placeholder until the compiler lands; no list refers to it yet.
bool read_weapon_str_anime(const PatchRecord&, const WindowPtrs&) {
    out_printf("read_weapon_str_anime - not built yet!\nAborting!\n");
    return false;
}

}  // namespace talv
