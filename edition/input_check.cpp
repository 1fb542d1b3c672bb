// Placeholder until the input checker lands: every input counts as clean.
#include "input_check.h"

namespace talv {

InputCheckResult check_all_inputs(int mix_mode) {
    (void)mix_mode;
    return {0, 0};
}

}  // namespace talv
