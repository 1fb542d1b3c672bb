#include "edition_options.h"

#include <string_view>

#include "common/ascii.h"
#include "common/output.h"
#include "patch/driver/command_line.h"

namespace talv {

namespace {

// clang-format off
constexpr const char* aEditionUsage[] = {
    "Use: talv-edition [<option>...]\n",
    "Builds ../english-cd/talvoren02.iso afresh from ../english-cd/talvoren02.iso.original.\n",
    "Opt: \"-check\"  to check every input file and stop (no track is written).\n",
    "Opt: \"-xdelta\" to make ../english-cd/talvoren02.xdelta after the build.\n",
    "Opt: \"-m0\"     to take video and subs from a single MIX file.\n",
    "Opt: \"-m1\"     to merge subtitles from a subs-only MIX file (the default).\n",
    "Opt: \"-m2\"     to merge subtitles from a 2nd MIX file.\n",
    "Opt: \"-ham\" \"-hrm\" \"-dbc4\" \"-alt1\"..\"-alt4\" \"-wpn1\"..\"-wpn7\" \"-t1234\" \"-unlock\" \"-armor\"\n",
    "     as for talv-patch (\"talv-patch -h\" tells what they do).\n",
    "Opt: \"-h\"      to show this text.\n",
};

struct ModeOption { const char* word; int mode; };

constexpr ModeOption aModeOptions[] = {
    {"-m0", 0},
    {"-m1", 1},
    {"-m2", 2},
};
// clang-format on

}  // namespace

void print_edition_usage() {
    for (const char* line : aEditionUsage) out_printf("%s", line);
}

ParsedOptions read_edition_options(int argc, const char* const* argv) {
    ParsedOptions parsed;
    EditionOptions& options = parsed.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (same_word(argument, "-h") || same_word(argument, "--help")) {
            parsed.verdict = OptionsVerdict::Help;
            return parsed;
        }
        if (same_word(argument, "-check")) {
            options.check_only = true;
            continue;
        }
        if (same_word(argument, "-xdelta")) {
            options.make_xdelta = true;
            continue;
        }
        bool is_mode = false;
        for (const ModeOption& mode : aModeOptions) {
            if (same_word(argument, mode.word)) {
                options.mix_mode = mode.mode;
                options.mix_arguments.emplace_back(argument);
                (void)read_mix_option(options.mix, argument);  // a talv-mix word for certain
                is_mode = true;
            }
        }
        if (is_mode) continue;
        // Read in order into one value, so a later word of a group still wins.
        if (read_patch_option(options.patch_options, argument)) {
            options.patch_arguments.emplace_back(argument);
            continue;
        }
        parsed.verdict = OptionsVerdict::Unknown;
        parsed.unknown = argument;
        return parsed;
    }
    return parsed;
}

}  // namespace talv
