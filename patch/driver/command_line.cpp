/*
 * Turns command-line words into a PatchOptions and runs the patch with it. Two tables map fixed
 * words to option members, and a small parser handles the text colour, whose digits vary. Every
 * word must be accepted before the run starts, so a bad one ends the program with the tracks
 * unpatched. The run prints its summary from the counters that the passes left in the PatchRun.
 */
#include "command_line.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/ascii.h"
#include "common/output.h"
#include "patch/patch_run.h"
#include "patch_passes.h"

namespace talv {

namespace {

// clang-format off
constexpr const char* aPatchUsage[] = {
    "Use \"-ham\"   to display all dialog messages.\n",
    "Use \"-hrm\"   to keep repeating message 0 or all.\n",
    "Use \"-dbc4\"  to delay 4 (not 3) between glyphs.\n",
    "Use \"-alt1\"  to use alternative Weapon Power icons.\n",
    "Use \"-alt2\"  to use alternative Weapon Power icons.\n",
    "Use \"-alt3\"  to use alternative Weapon Power icons.\n",
    "Use \"-alt4\"  to use alternative Weapon Power icons.\n",
    "Use \"-wpn1\"  to have Weapon Menu say WEAPON.\n",
    "Use \"-wpn2\"  to have Weapon Menu say SPECIAL WEAPON.\n",
    "Use \"-wpn3\"  to have Weapon Menu say SUB WEAPON (centered).\n",
    "Use \"-wpn4\"  to have Weapon Menu say SUB-WEAPON (centered).\n",
    "Use \"-wpn5\"  to have Weapon Menu say ALT WEAPON (centered).\n",
    "Use \"-wpn6\"  to have Weapon Menu say EXTRA WEAPON (centered).\n",
    "Use \"-wpn7\"  to have Weapon Menu say WEAPON (centered).\n",
    "Use \"-t1234\" to set text color to U=1 V=2 Y=34 (in hex).\n",
};

// The member pointer lets one loop set whichever PatchOptions field a row names, so a new flag
// needs a row and a member but no new branch.
struct FlagOption { const char* word; std::uint8_t PatchOptions::*flag; };
struct NumberOption { const char* word; std::int32_t PatchOptions::*variable; std::int32_t value; };

const FlagOption aFlagOptions[] = {
    {"-ham",    &PatchOptions::bHam},
    {"-hrm",    &PatchOptions::bHrm},
    {"-dbc4",   &PatchOptions::bDbc4},
    {"-unlock", &PatchOptions::bUnlock},
    {"-armor",  &PatchOptions::bArmor},
};

// The numbered options store their digit minus one.
const NumberOption aNumberOptions[] = {
    {"-alt1", &PatchOptions::nAltIcons,   0},
    {"-alt2", &PatchOptions::nAltIcons,   1},
    {"-alt3", &PatchOptions::nAltIcons,   2},
    {"-alt4", &PatchOptions::nAltIcons,   3},
    {"-wpn1", &PatchOptions::nWeaponMenu, 0},
    {"-wpn2", &PatchOptions::nWeaponMenu, 1},
    {"-wpn3", &PatchOptions::nWeaponMenu, 2},
    {"-wpn4", &PatchOptions::nWeaponMenu, 3},
    {"-wpn5", &PatchOptions::nWeaponMenu, 4},
    {"-wpn6", &PatchOptions::nWeaponMenu, 5},
    {"-wpn7", &PatchOptions::nWeaponMenu, 6},
};
// clang-format on

int hex_digit(char c) {
    // The result is 0 to 15, or -1 for a character that is not a hex digit, which callers must
    // test before using it.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "-t" with exactly four hex digits; false leaves the colour unchanged.
[[nodiscard]] bool read_colour_option(PatchOptions& options, std::string_view argument) {
    // The length test comes first, so the index reads below stay inside the argument.
    if (argument.size() != 6 || argument[0] != '-' || (argument[1] != 'T' && argument[1] != 't')) {
        return false;
    }
    std::int32_t value = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = hex_digit(argument[i]);
        if (digit < 0) return false;
        // Each digit shifts the earlier ones up by four bits: "-t1234" goes 0x1, 0x12, 0x123,
        // 0x1234.
        value = value * 16 + digit;
    }
    // Stored only once all four digits have passed, so "-t12G4" does not leave half a colour
    // behind.
    options.nTextColor = value;
    return true;
}

void print_usage() {
    for (const char* line : aPatchUsage) out_printf("%s", line);
}

void print_banner() { out_printf("Talvoren English Patch v1.0.0 Aug  7 2015\n\n"); }

}  // namespace

// Tries the flags, then the numbered words, then the colour form. Options that share a member
// overwrite each other, so "-alt1" followed by "-alt3" leaves nAltIcons at 2.
bool read_patch_option(PatchOptions& options, std::string_view argument) {
    for (const FlagOption& option : aFlagOptions) {
        if (same_word(argument, option.word)) {
            options.*option.flag = 1;
            return true;
        }
    }
    for (const NumberOption& option : aNumberOptions) {
        if (same_word(argument, option.word)) {
            options.*option.variable = option.value;
            return true;
        }
    }
    return read_colour_option(options, argument);
}

std::vector<std::string_view> patch_option_words() {
    // The views refer to the string literals in the tables, so they stay valid after the vector is
    // gone.
    std::vector<std::string_view> words;
    for (const FlagOption& option : aFlagOptions) words.emplace_back(option.word);
    for (const NumberOption& option : aNumberOptions) words.emplace_back(option.word);
    return words;
}

std::span<const char* const> patch_usage_lines() { return aPatchUsage; }

int run_patch(const PatchOptions& options, const TrackPaths& tracks) {
    print_banner();
    PatchRun run(options, tracks);
    // A nonzero result becomes the exit code at once, and no summary is printed. The counters must
    // be read after this call, since they are raised while the passes run.
    if (const std::int32_t result = patch_iso_tracks(run)) return result;

    out_printf("\nSummary Of Operations:\n\n");
    out_printf("Changed %4d Groups of Text Strings.\n", run.nTextStringGroups);
    out_printf("Changed %4d Groups of Graphics Data.\n", run.nGraphicsDataGroups);
    out_printf("Changed %4d Processor Instructions.\n", run.nProcessorInstructions);
    // These three counts are fixed text, unlike the counters above.
    out_printf("Added     51 New Program Functions.\n");
    out_printf("Added      1 New 6x12 English font.\n");
    out_printf("Added      1 New 8x12 English font.\n");
    out_printf("\nTalvoren ISO Patching completed.\n\n");
    return 0;
}

int patch_main(int argc, const char* const* argv) {
    // Starts from the defaults in PatchOptions, so an option that is not given keeps its default.
    PatchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Tested before the option tables because help is not a patch option. Words are handled
        // left to right: an unknown word ahead of "-h" is reported and help is never reached.
        if (same_word(argument, "-h") || same_word(argument, "--help")) {
            print_banner();
            print_usage();
            return -1;
        }
        if (!read_patch_option(options, argument)) {
            print_banner();
            out_printf("Unknown option \"%s\"!\n\n", argv[i]);
            print_usage();
            return -1;
        }
    }
    return run_patch(options, TrackPaths{});
}

}  // namespace talv
