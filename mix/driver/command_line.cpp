/*
 * Turns the program's words into MixOptions and hands them to run_remix, which does the work.
 * There are two ways in: mix_main reads a command line, while run_remix_program takes options
 * ready made and passes the caller's areas through to be filled. Both print the banner before the
 * remix starts.
 */
#include "command_line.h"

#include <string_view>

#include "common/ascii.h"
#include "common/output.h"
#include "mix/check.h"
#include "mix_options.h"
#include "track_setup.h"

namespace talv {

namespace {

// clang-format off
constexpr const char* aMixUsageHead[] = {
    "Use: talv-mix [<option>] output.iso\n",
    "Opt: \"-test\" do not write videos to the output ISO.\n",
    "Opt: \"-wvid\" to write Talvoren .vid files to the PC.\n",
};
// After the mode words.
constexpr const char* aMixUsageTail[] = {
    "Opt: \"-vi\"   to display each video's stats.\n",
    "Opt: \"-vg\"   to display each video's graph.\n",
    "\nAborting!\n",
};
// clang-format on

void print_usage() {
    for (const char* line : aMixUsageHead) out_printf("%s", line);
    // The mode words are printed from elsewhere, which is why the usage text is split into two
    // arrays around this call.
    print_mode_usage();
    for (const char* line : aMixUsageTail) out_printf("%s", line);
}

}  // namespace

void print_mix_banner() { out_printf("Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n"); }

std::optional<MixOptions> read_mix_command_line(int argc, const char* const* argv) {
    print_mix_banner();

    MixOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (same_word(argument, "-h")) {
            print_usage();
            return std::nullopt;
        }
        // Words are taken in order and the first unknown one ends the read, so options already
        // stored are dropped with it.
        if (!read_mix_option(options, argument)) {
            out_printf("Unknown option \"%s\"!\n\n", argv[i]);
            print_usage();
            return std::nullopt;
        }
    }
    return options;
}

int mix_main(int argc, const char* const* argv) {
    const std::optional<MixOptions> options = read_mix_command_line(argc, argv);
    if (!options) return -1;
    return run_remix(*options, TrackPaths{});
}

std::int32_t run_remix_program(const MixOptions& options, const TrackPaths& tracks,
                               RemixAreas& areas) {
    // No command line is read on this path, so the banner that read_mix_command_line prints has to
    // come from here.
    print_mix_banner();
    return run_remix(options, tracks, areas);
}

}  // namespace talv
