// Placeholder until the distribution patch maker lands: it makes nothing and says so.
#include "xdelta.h"

#include "common/output.h"

namespace talv {

int make_distribution_patch() {
    out_printf("The distribution patch cannot be made by this build.\n");
    return -1;
}

}  // namespace talv
