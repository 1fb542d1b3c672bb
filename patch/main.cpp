#include "patch/driver/command_line.h"

int main(int argc, char** argv) { return talv::patch_main(argc, argv); }
