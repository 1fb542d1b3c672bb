#include "common/output.h"
#include "patch/driver/command_line.h"

int main(int argc, char** argv) { return talv::run_program(talv::patch_main, argc, argv); }
