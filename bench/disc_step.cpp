// Not a Google Benchmark program: one -disc step alone, for bench/disc_full_run.sh to time.
//   disc_step dump CUE   step 0: the dump held, every sector checked, the original written
//   disc_step disc CUE   step 6: the English disc written from the dump and the edition, proved
// Run in the working folder, as talv-edition is. Exit 0 when the step went through.
#include <cstdio>
#include <cstring>

#include "edition/build/english_disc.h"
#include "edition/dump/dump_step.h"
#include "edition/dump/held_dump.h"

int main(int argc, char** argv) {
    using namespace talv;
    if (argc != 3 || (std::strcmp(argv[1], "dump") != 0 && std::strcmp(argv[1], "disc") != 0)) {
        std::fprintf(stderr, "Use: disc_step dump|disc CUE\n");
        return 2;
    }
    HeldDump dump(argv[2]);
    if (std::strcmp(argv[1], "dump") == 0) {
        DumpStepResult taken = take_original_from_dump(dump, DumpWrites{});
        if (taken.result.stopped()) return 1;
        return taken.draft && name_original_from_dump(*taken.draft).stopped() ? 1 : 0;
    }
    if (dump.hold().stopped()) return 1;
    return build_english_disc(dump, false).stopped() ? 1 : 0;
}
