#include "command_line.h"

#include "common/output.h"

namespace talv {

// Placeholder until the remixer lands.
int mix_main(int, const char* const*) {
    out_printf("Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n");
    return -1;
}

}  // namespace talv
