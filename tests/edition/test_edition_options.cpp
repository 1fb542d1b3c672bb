// talv-edition's command line: which words it keeps, which it passes on, and what an unknown
// word or a help word prints (with nothing touched).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/output.h"
#include "edition/command_line.h"
#include "edition/run/edition_options.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

using Words = std::vector<std::string>;

struct ParseCase {
    const char* name;
    Words args;
    OptionsVerdict verdict;
    bool ham;  // "-ham" read into talv-patch's options
    // The mode of the last "-m" word, or 1 when there is none; "-M2" followed by "-m0" gives 0
    // although mix_args holds both.
    int mix_mode;
    bool check_only;
    bool make_xdelta;
    // For example "-ALT3" is stored as 2, and the default 1 stands for "-alt2".
    std::int32_t alt_icons;  // as talv-patch stores it: the digit minus one
    // The four hex digits after "-t" in either case, so "-t12aB" gives 0x12AB; "-t12g4" is refused
    // as an unknown word.
    std::int32_t text_colour;
    const char* unknown;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const ParseCase aParseCases[] = {
    {"NoWords",        {},                                  OptionsVerdict::Run,      false, 1, false, false, 1, 0x19E2, ""},
    {"OwnWordsAnyCase",{"-Check", "-M0"},                   OptionsVerdict::Run,      false, 0, true,  false, 1, 0x19E2, ""},
    {"XdeltaAnyCase",  {"-XDELTA"},                         OptionsVerdict::Run,      false, 1, false, true,  1, 0x19E2, ""},
    {"CheckAndXdelta", {"-xdelta", "-ham", "-check"},       OptionsVerdict::Conflict, true,  1, true,  true,  1, 0x19E2, ""},
    {"LastModeWins",   {"-M2", "-m0"},                      OptionsVerdict::Run,      false, 0, false, false, 1, 0x19E2, ""},
    {"PatchWords",     {"-alt1", "-ALT3", "-t12aB", "-ham"}, OptionsVerdict::Run,     true,  1, false, false, 2, 0x12AB, ""},
    {"Help",           {"-ham", "-h", "-bogus"},            OptionsVerdict::Help,     true,  1, false, false, 1, 0x19E2, ""},
    {"LongHelp",       {"--HELP"},                          OptionsVerdict::Help,     false, 1, false, false, 1, 0x19E2, ""},
    {"MixOnlyWord",    {"-test"},                           OptionsVerdict::Unknown,  false, 1, false, false, 1, 0x19E2, "-test"},
    {"BadColour",      {"-m2", "-t12g4"},                   OptionsVerdict::Unknown,  false, 2, false, false, 1, 0x19E2, "-t12g4"},
    {"UnknownFirst",   {"output.iso", "-h"},                OptionsVerdict::Unknown,  false, 1, false, false, 1, 0x19E2, "output.iso"},
};
// clang-format on

class EditionOptionsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(EditionOptionsParse, KeepsOwnWordsAndPassesTheOthersOnInOrder) {
    const ParseCase& c = GetParam();
    std::vector<const char*> argv{"talv-edition"};
    for (const std::string& word : c.args) argv.push_back(word.c_str());
    const ParsedOptions parsed = read_edition_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.verdict, c.verdict);
    EXPECT_EQ(parsed.options.patch_options.bHam, c.ham ? 1 : 0);
    EXPECT_EQ(parsed.options.mix_mode, c.mix_mode);
    // The remix's options carry the same mode: -m1 sets subs-only, -m2 the second MIX file.
    EXPECT_EQ(parsed.options.mix.bMergeSubsOnly, c.mix_mode == 1 ? 1 : 0);
    EXPECT_EQ(parsed.options.mix.bMergeSecondMix, c.mix_mode == 2 ? 1 : 0);
    EXPECT_EQ(parsed.options.check_only, c.check_only);
    EXPECT_EQ(parsed.options.make_xdelta, c.make_xdelta);
    EXPECT_EQ(parsed.options.patch_options.nAltIcons, c.alt_icons);
    EXPECT_EQ(parsed.options.patch_options.nTextColor, c.text_colour);
    EXPECT_EQ(parsed.unknown, c.unknown);
}

// "-disc" takes the word after it as the dump's cue sheet; with none, or an option word there,
// the command line is refused.
TEST(EditionOptions, DiscTakesTheCueSheetAfterIt) {
    struct Case {
        Words args;
        OptionsVerdict verdict;
        const char* disc;
    };
    // clang-format off
    const Case cases[] = {
        {{"-disc", "../dump/Game.cue", "-xdelta"}, OptionsVerdict::Run,    "../dump/Game.cue"},
        {{"-m0", "-DISC", "my dump.cue"},          OptionsVerdict::Run,    "my dump.cue"},
        {{"-disc"},                                OptionsVerdict::NoDump, ""},
        {{"-disc", ""},                            OptionsVerdict::NoDump, ""},
        {{"-disc", "-check", "x.cue"},             OptionsVerdict::NoDump, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<const char*> argv{"talv-edition"};
        for (const std::string& word : c.args) argv.push_back(word.c_str());
        const ParsedOptions parsed = read_edition_options(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.verdict, c.verdict) << c.args.size();
        EXPECT_EQ(parsed.options.disc, c.disc);
    }
}

INSTANTIATE_TEST_SUITE_P(Words, EditionOptionsParse, ::testing::ValuesIn(aParseCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

constexpr char kBanner[] = "Talvoren English Edition v1.1.0\n\n";
constexpr char kUsage[] =
    "Use: talv-edition [<option>...]\n"
    "Builds ../english-cd/talvoren02.iso afresh from ../english-cd/talvoren02.iso.original.\n"
    "Opt: \"-check\"  to check every input file and stop (no track is written; not with "
    "\"-xdelta\").\n"
    "Opt: \"-xdelta\" to make ../english-cd/talvoren02.xdelta after the build.\n"
    "Opt: \"-disc F\" to start from your disc dump F (a .cue, or a .chd read with chdman) and "
    "make the English disc too.\n"
    "Opt: \"-chd\"    to also write the English disc as one .chd with chdman (with \"-disc\"; "
    "not with \"-check\").\n"
    "Opt: \"-m0\"     to take video and subs from a single MIX file.\n"
    "Opt: \"-m1\"     to merge subtitles from a subs-only MIX file (the default).\n"
    "Opt: \"-m2\"     to merge subtitles from a 2nd MIX file.\n"
    "Passed on to talv-patch (a later word of a group wins):\n"
    "Opt: \"-ham\"    to display all dialog messages (default: off).\n"
    "Opt: \"-hrm\"    to keep repeating message 0 or all (default: off).\n"
    "Opt: \"-dbc4\"   to delay 4 (not 3) between glyphs (default: off).\n"
    "Opt: \"-alt1\"   to use alternative Weapon Power icons.\n"
    "Opt: \"-alt2\"   to use alternative Weapon Power icons (the default).\n"
    "Opt: \"-alt3\"   to use alternative Weapon Power icons.\n"
    "Opt: \"-alt4\"   to use alternative Weapon Power icons.\n"
    "Opt: \"-wpn1\"   to have Weapon Menu say WEAPON.\n"
    "Opt: \"-wpn2\"   to have Weapon Menu say SPECIAL WEAPON.\n"
    "Opt: \"-wpn3\"   to have Weapon Menu say SUB WEAPON (centered).\n"
    "Opt: \"-wpn4\"   to have Weapon Menu say SUB-WEAPON (centered).\n"
    "Opt: \"-wpn5\"   to have Weapon Menu say ALT WEAPON (centered).\n"
    "Opt: \"-wpn6\"   to have Weapon Menu say EXTRA WEAPON (centered) (the default).\n"
    "Opt: \"-wpn7\"   to have Weapon Menu say WEAPON (centered).\n"
    "Opt: \"-t1234\"  to set text color to U=1 V=2 Y=34 (in hex) (default -t19E2).\n"
    "Opt: \"-unlock\" to set the IPL patch's unlock flag (default: off).\n"
    "Opt: \"-armor\"  to set the IPL patch's armor flag (default: off).\n"
    "Opt: \"-h\"      to show this text.\n";

// Every word talv-patch takes has its own line in the help, with a default where its group has
// one, so a word added to talv-patch cannot be left out.
TEST(EditionHelp, ListsEveryTalvPatchWordOnItsOwnLine) {
    std::string help;
    {
        OutputCapture capture;
        print_edition_usage();
        help = capture.take();
    }
    const std::vector<PatchOptionHelp> options = patch_option_help();
    ASSERT_FALSE(options.empty());
    for (const PatchOptionHelp& option : options) {
        const std::string line = "\nOpt: \"" + std::string(option.word) + "\"";
        const std::size_t at = help.find(line);
        ASSERT_NE(at, std::string::npos) << option.word;
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << option.word << " listed twice";
    }
    for (const char* word : {"-unlock", "-armor", "-m0", "-m1", "-m2"}) {
        EXPECT_NE(help.find("\nOpt: \"" + std::string(word) + "\""), std::string::npos) << word;
    }
}

// talv-patch's words: three display flags, four icon sets, seven menu words, the colour, and
// the two IPL flags.
constexpr std::size_t kPatchWords = 3 + 4 + 7 + 1 + 2;

// Each listed word is one talv-patch reads, and its mark says what a run without it has: the
// defaults of PatchOptions, which the marks are held against here by reading the words.
TEST(EditionHelp, EachPatchWordsDefaultIsWhatARunWithoutOptionsHas) {
    const std::vector<PatchOptionHelp> options = patch_option_help();
    EXPECT_EQ(options.size(), kPatchWords);
    const PatchOptions defaults;
    for (const PatchOptionHelp& option : options) {
        SCOPED_TRACE(std::string(option.word));
        PatchOptions given;
        ASSERT_TRUE(read_patch_option(given, option.word));
        // Another word that puts the defaults back: there is one in a group with a default.
        bool undone = false;
        for (const PatchOptionHelp& other : options) {
            PatchOptions back = given;
            undone = undone || (read_patch_option(back, other.word) && back == defaults);
        }
        switch (option.is_default) {
        case OptionDefault::kThisWord:
            EXPECT_EQ(given, defaults);
            break;
        case OptionDefault::kOff:
            EXPECT_NE(given, defaults);
            EXPECT_FALSE(undone);
            break;
        case OptionDefault::kOtherWord:
            EXPECT_NE(given, defaults);
            EXPECT_TRUE(undone);
            break;
        case OptionDefault::kValue: {
            EXPECT_EQ(option.default_word, "-t19E2");
            PatchOptions back = given;
            ASSERT_TRUE(read_patch_option(back, option.default_word));
            EXPECT_EQ(back, defaults);
            break;
        }
        }
        if (option.is_default != OptionDefault::kValue) {
            EXPECT_TRUE(option.default_word.empty());
        }
    }
}

// The three mode words in digit order, -m1 the one a run without a mode word has.
TEST(EditionHelp, TheModeWordsAreTalvMixsWithItsDefault) {
    const std::vector<MixModeHelp> modes = mix_mode_help();
    ASSERT_EQ(modes.size(), 3u);
    const MixOptions defaults;
    for (const MixModeHelp& mode : modes) {
        SCOPED_TRACE(std::string(mode.word));
        EXPECT_EQ(mode.word, "-m" + std::to_string(mode.mode));
        MixOptions given;
        given.bMergeSubsOnly = 7;  // neither value a mode word stores, so each word must set both
        given.bMergeSecondMix = 7;
        ASSERT_TRUE(read_mix_option(given, mode.word));
        EXPECT_EQ(given.bMergeSubsOnly, mode.mode == 1 ? 1 : 0);
        EXPECT_EQ(given.bMergeSecondMix, mode.mode == 2 ? 1 : 0);
        const bool same_as_default = given.bMergeSubsOnly == defaults.bMergeSubsOnly &&
                                     given.bMergeSecondMix == defaults.bMergeSecondMix;
        EXPECT_EQ(mode.is_default, same_as_default);
        EXPECT_EQ(mode.is_default, mode.mode == 1);
    }
}

// A whole run of the command, as opposed to the parser alone. The output is compared in full, and
// the exit code is 0 for help and -1 for an unknown word or a conflict.
struct CommandCase {
    const char* name;
    Words args;
    int exit_code;
    std::string output;
};

// Shows the case name in failure messages; the expected output alone would run to dozens of lines.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const CommandCase aCommandCases[] = {
    {"Help",       {"-h"},                  0,  std::string(kBanner) + kUsage},
    {"HelpLast",   {"-m0", "-ham", "--Help"}, 0, std::string(kBanner) + kUsage},
    {"Unknown",    {"-ham", "-wvid", "-h"}, -1, std::string(kBanner) + "Unknown option \"-wvid\"!\n\n" + kUsage},
    {"Positional", {"output.iso"},          -1, std::string(kBanner) + "Unknown option \"output.iso\"!\n\n" + kUsage},
    {"CheckXdelta",{"-check", "-xdelta"},   -1, std::string(kBanner) + "Options \"-check\" and \"-xdelta\" cannot be given together: a check writes no track to make the patch from!\n\n" + kUsage},
};
// clang-format on

class EditionCommand : public ::testing::TestWithParam<CommandCase> {};

// In a folder with no tracks: a run that touched anything would fail or leave a file.
TEST_P(EditionCommand, PrintsTheUsageAndTouchesNothing) {
    const CommandCase& c = GetParam();
    TempDir work;
    // The parameter is const, so the words are copied before the program's name goes in front as
    // argv[0].
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "talv-edition");
    RunResult run{};
    {
        // The tracks are named relative to the current folder, so the run has to start inside the
        // empty one. The block ends before the checks, which puts the old folder back.
        ScopedCurrentDir cwd(work.path());
        run = run_main(edition_main, args);
    }
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.output, c.output);
    // Any file left in this folder fails the test, a log included.
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

// Both suites use the prefix Words; the test names still differ because the suite name follows the
// prefix.
INSTANTIATE_TEST_SUITE_P(Words, EditionCommand, ::testing::ValuesIn(aCommandCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talv::test
