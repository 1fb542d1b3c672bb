/*
 * Runs edition_main through the output wrapper, then returns its result after the console hold.
 */
#include <cstdio>

#include "common/output.h"
#include "edition/command_line.h"

int main(int argc, char** argv) {
    const int result = talv::run_with_checked_output(talv::edition_main, argc, argv);
    talv::hold_sole_console(stdin);
    return result;
}
