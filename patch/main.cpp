/*
 * Hands the command line to patch_main through run_with_checked_output.
 */
#include "common/output.h"
#include "patch/driver/command_line.h"

int main(int argc, char** argv) {
    return talv::run_with_checked_output(talv::patch_main, argc, argv);
}
