#include "mix/driver/command_line.h"

int main(int argc, char** argv) { return talv::mix_main(argc, argv); }
