#include "common/output.h"
#include "patch/driver/handlers.h"

namespace talv {

// Placeholder until the compiler lands; no list refers to it yet.
bool read_credits_str_file(const PatchRecord&, const WindowPtrs&) {
    out_printf("read_credits_str_file - not built yet!\nAborting!\n");
    return false;
}

}  // namespace talv
