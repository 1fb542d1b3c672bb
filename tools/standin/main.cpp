// talv-standin [--force] [--disc ...] <folder>: builds a stand-in working folder there.
#include "command_line.h"

int main(int argc, char** argv) { return talv::standin::standin_main(argc, argv); }
