#include "edition_options.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/output.h"
#include "patch/driver/command_line.h"

namespace talv {

namespace {

// clang-format off
constexpr const char* aEditionUsage[] = {
    "Use: talv-edition [<option>...]\n",
    "Builds ../english-cd/talvoren02.iso afresh from ../english-cd/talvoren02.iso.original.\n",
    "Opt: \"-check\"  to check every input file and stop (no track is written; not with \"-xdelta\").\n",
    "Opt: \"-xdelta\" to make ../english-cd/talvoren02.xdelta after the build.\n",
    "Opt: \"-m0\"     to take video and subs from a single MIX file.\n",
    "Opt: \"-m1\"     to merge subtitles from a subs-only MIX file (the default).\n",
    "Opt: \"-m2\"     to merge subtitles from a 2nd MIX file.\n",
    "Passed on to talv-patch (a later word of a group wins):\n",
};

// talv-patch's words that its usage text does not describe.
struct OwnWords { const char* word; const char* effect; };
constexpr OwnWords aPatchWordsUnlisted[] = {
    {"-unlock", "to set the IPL patch's unlock flag"},
    {"-armor",  "to set the IPL patch's armor flag"},
};
// clang-format on

// talv-patch's usage line for a word ("Use \"-ham\"   to display all dialog messages.\n"), as
// the word and what follows it, without the full stop.
struct UsageLine {
    std::string word;
    std::string effect;
};

std::optional<UsageLine> split_usage_line(std::string_view line) {
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    const std::size_t to = close == std::string_view::npos ? close : line.find("to ", close);
    if (to == std::string_view::npos) return std::nullopt;
    std::string_view effect = line.substr(to);
    while (!effect.empty() && (effect.back() == '\n' || effect.back() == '.')) effect.remove_suffix(1);
    return UsageLine{std::string(line.substr(open + 1, close - open - 1)), std::string(effect)};
}

// What a run without the word has: off for a flag, and the word that leaves the options as
// they are marked as its group's default (another word of a group puts the default back).
std::string default_words(std::string_view word) {
    const PatchOptions defaults;
    PatchOptions given;
    if (!read_patch_option(given, word)) return "";
    const std::vector<std::string_view> words = patch_option_words();
    if (std::find(words.begin(), words.end(), word) == words.end()) {
        // "-t1234" stands for every colour word.
        PatchOptions colour_only = defaults;
        colour_only.nTextColor = given.nTextColor;
        if (!(given == colour_only)) return "";
        char colour[32];
        std::snprintf(colour, sizeof colour, " (default -t%04X)",
                      static_cast<unsigned>(defaults.nTextColor));
        return colour;
    }
    if (given == defaults) return " (the default)";
    for (std::string_view other : words) {
        PatchOptions back = given;
        if (read_patch_option(back, other) && back == defaults) return "";
    }
    return " (default: off)";
}

void print_option(std::string_view word, std::string_view effect) {
    const std::string quoted = "\"" + std::string(word) + "\"";
    out_printf("Opt: %-9s %.*s%s.\n", quoted.c_str(), static_cast<int>(effect.size()),
               effect.data(), default_words(word).c_str());
}

// Every talv-patch word, described in its own usage text's words where it has them.
void print_patch_options() {
    std::vector<std::string> listed;
    for (const char* line : patch_usage_lines()) {
        if (const std::optional<UsageLine> usage = split_usage_line(line)) {
            print_option(usage->word, usage->effect);
            listed.push_back(usage->word);
        }
    }
    for (std::string_view word : patch_option_words()) {
        if (std::find(listed.begin(), listed.end(), word) != listed.end()) continue;
        const char* effect = "as for talv-patch";
        for (const OwnWords& own : aPatchWordsUnlisted) {
            if (same_word(word, own.word)) effect = own.effect;
        }
        print_option(word, effect);
    }
}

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
    print_patch_options();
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
    // A check writes no track to make the patch from; dropping either word would hide it.
    if (options.check_only && options.make_xdelta) parsed.verdict = OptionsVerdict::Conflict;
    return parsed;
}

}  // namespace talv
