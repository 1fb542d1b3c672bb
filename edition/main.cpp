#include <cstdio>

#include "edition/command_line.h"

int main(int argc, char** argv) {
    const int result = talv::edition_main(argc, argv);
    talv::hold_sole_console(stdin);
    return result;
}
