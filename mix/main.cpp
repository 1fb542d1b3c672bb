/*
 * Passes mix_main and the arguments to run_with_checked_output, returning its result.
 */
#include "common/output.h"
#include "mix/driver/command_line.h"

int main(int argc, char** argv) {
    return talv::run_with_checked_output(talv::mix_main, argc, argv);
}
