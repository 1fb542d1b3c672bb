#include "command_line.h"

#include <cstdint>
#include <string_view>

#include "common/ascii.h"
#include "common/output.h"
#include "mix_options.h"
#include "track_setup.h"

namespace talv {

namespace {

// clang-format off
constexpr const char* aMixUsage[] = {
    "Use: talv-mix [<option>] output.iso\n",
    "Opt: \"-test\" do not write videos to the output ISO.\n",
    "Opt: \"-wvid\" to write Talvoren .vid files to the PC.\n",
    "Opt: \"-m0\"   to take video and subs from a single MIX file.\n",
    "Opt: \"-m1\"   to merge subtitles from a subs-only MIX file.\n",
    "Opt: \"-m2\"   to merge subtitles from a 2nd MIX file.\n",
    "Opt: \"-vi\"   to display each video's stats.\n",
    "Opt: \"-vg\"   to display each video's graph.\n",
    "\nAborting!\n",
};
// clang-format on

void print_usage() {
    for (const char* line : aMixUsage) out_printf("%s", line);
}

// Each mode option sets both mode flags, so the last one wins.
void set_mode(std::uint8_t subs_only, std::uint8_t second_mix) {
    g_bMergeSubsOnly = subs_only;
    g_bMergeSecondMix = second_mix;
}

bool read_option(std::string_view argument) {
    if (same_word(argument, "-test")) {
        g_bWriteVideos = 0;
    } else if (same_word(argument, "-wvid")) {
        g_bWriteVidFiles = 1;
    } else if (same_word(argument, "-m0")) {
        set_mode(0, 0);
    } else if (same_word(argument, "-m1")) {
        set_mode(1, 0);
    } else if (same_word(argument, "-m2")) {
        set_mode(0, 1);
    } else if (same_word(argument, "-vi")) {
        g_bShowVideoStats = 1;
    } else if (same_word(argument, "-vg")) {
        g_bShowVideoStats = 1;
        g_bShowVideoGraph = 1;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int mix_main(int argc, const char* const* argv) {
    out_printf("Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n");

    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (same_word(argument, "-h")) {
            print_usage();
            return -1;
        }
        if (!read_option(argument)) {
            out_printf("Unknown option \"%s\"!\n\n", argv[i]);
            print_usage();
            return -1;
        }
    }
    return remix_track_pair();
}

}  // namespace talv
