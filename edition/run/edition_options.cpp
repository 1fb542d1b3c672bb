#include "edition/run/edition_options.h"

#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/output.h"

namespace talv {

namespace {

// clang-format off
constexpr const char* aEditionUsage[] = {
    "Use: talv-edition [<option>...]\n",
    "Builds ../english-cd/talvoren02.iso afresh from ../english-cd/talvoren02.iso.original.\n",
    "Opt: \"-check\"  to check every input file and stop (no track is written; not with \"-xdelta\").\n",
    "Opt: \"-xdelta\" to make ../english-cd/talvoren02.xdelta after the build.\n",
    "Opt: \"-disc F\" to start from your disc dump F (a .cue, or a .chd read with chdman) and make the English disc too.\n",
    "Opt: \"-chd\"    to also write the English disc as one .chd with chdman (with \"-disc\"; not with \"-check\").\n",
};
// clang-format on

void print_option(std::string_view word, std::string_view effect, const std::string& marks) {
    const std::string quoted = "\"" + std::string(word) + "\"";
    out_printf("Opt: %-9s %.*s%s.\n", quoted.c_str(), static_cast<int>(effect.size()),
               effect.data(), marks.c_str());
}

// What a run without the word has.
std::string default_words(const PatchOptionHelp& option) {
    switch (option.is_default) {
    case OptionDefault::kOtherWord: return "";
    case OptionDefault::kThisWord: return " (the default)";
    case OptionDefault::kOff: return " (default: off)";
    case OptionDefault::kValue: return " (default " + option.default_word + ")";
    }
    return "";
}

}  // namespace

void print_edition_usage() {
    for (const char* line : aEditionUsage) out_printf("%s", line);
    for (const MixModeHelp& mode : mix_mode_help()) {
        print_option(mode.word, mode.effect, mode.is_default ? " (the default)" : "");
    }
    out_printf("Passed on to talv-patch (a later word of a group wins):\n");
    for (const PatchOptionHelp& option : patch_option_help()) {
        print_option(option.word, option.effect, default_words(option));
    }
    out_printf("Opt: \"-h\"      to show this text.\n");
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
        if (same_word(argument, "-chd")) {
            options.make_chd = true;
            continue;
        }
        if (same_word(argument, "-disc")) {
            // An option word after it is no cue sheet; "./-name.cue" names one that starts so.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
                parsed.verdict = OptionsVerdict::NoDump;
                return parsed;
            }
            options.disc = argv[++i];
            continue;
        }
        bool is_mode = false;
        for (const MixModeHelp& mode : mix_mode_help()) {
            if (same_word(argument, mode.word)) {
                options.mix_mode = mode.mode;
                (void)read_mix_option(options.mix, argument);  // a talv-mix word for certain
                is_mode = true;
            }
        }
        if (is_mode) continue;
        // Read in order into one value, so a later word of a group still wins.
        if (read_patch_option(options.patch_options, argument)) continue;
        parsed.verdict = OptionsVerdict::Unknown;
        parsed.unknown = argument;
        return parsed;
    }
    // A check writes no track to make the patch from; dropping either word would hide it.
    if (options.check_only && options.make_xdelta) parsed.verdict = OptionsVerdict::Conflict;
    // The CHD is made of the English disc, which only a build from a dump writes.
    if (options.make_chd && options.disc.empty()) parsed.verdict = OptionsVerdict::ChdWithoutDisc;
    if (options.make_chd && options.check_only) parsed.verdict = OptionsVerdict::ChdWithCheck;
    return parsed;
}

}  // namespace talv
