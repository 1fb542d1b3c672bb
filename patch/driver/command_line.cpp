/*
 * Turns the command words into patch options, runs the patch and prints its summary. Words are
 * read in order into one options object, and the first help or unknown word ends the program
 * before any patching. Otherwise the run's counters, filled by the passes, feed the summary.
 */
#include "command_line.h"

#include <cstdint>
#include <string_view>

#include "common/ascii.h"
#include "common/output.h"
#include "option_table.h"
#include "patch/check.h"
#include "patch/patch_run.h"
#include "patch_passes.h"

namespace talv {

namespace {

// Shown once per run: patch_main prints it only where it returns without reaching run_patch.
void print_banner() { out_printf("Talvoren English Patch v1.0.0 Aug  7 2015\n\n"); }

}  // namespace

int run_patch(const PatchOptions& options, const TrackPaths& tracks) {
    print_banner();
    PatchRun run(options, tracks);
    // A nonzero result becomes the exit code at once, and no summary is printed.
    if (const std::int32_t result = patch_iso_tracks(run)) return result;

    out_printf("\nSummary Of Operations:\n\n");
    out_printf("Changed %4d Groups of Text Strings.\n", run.nTextStringGroups);
    out_printf("Changed %4d Groups of Graphics Data.\n", run.nGraphicsDataGroups);
    out_printf("Changed %4d Processor Instructions.\n", run.nProcessorInstructions);
    // This count and the two font lines are fixed text, not taken from the run.
    out_printf("Added     51 New Program Functions.\n");
    out_printf("Added      1 New 6x12 English font.\n");
    out_printf("Added      1 New 8x12 English font.\n");
    out_printf("\nTalvoren ISO Patching completed.\n\n");
    return 0;
}

int patch_main(int argc, const char* const* argv) {
    PatchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (same_word(argument, "-h") || same_word(argument, "--help")) {
            print_banner();
            print_patch_usage();
            return -1;
        }
        if (!read_patch_option(options, argument)) {
            print_banner();
            out_printf("Unknown option \"%s\"!\n\n", argv[i]);
            print_patch_usage();
            return -1;
        }
    }
    return run_patch(options, TrackPaths{});
}

}  // namespace talv
