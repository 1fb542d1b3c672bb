/*
 * Turns the words of a command line into fields of a PatchOptions, and describes the same words
 * for the usage text and the help. Reading, printing and help each walk the one table from top to
 * bottom, so row order is also output order. The colour option is the exception: its row only
 * supplies text, and its argument is parsed by pattern once no other row has matched. Nothing here
 * keeps state between calls; results go into the caller's PatchOptions, the output or the returned
 * vector.
 */
#include "option_table.h"

#include <cstdint>
#include <cstdio>

#include "common/ascii.h"
#include "common/output.h"

namespace talv {

namespace {

// Tells which member pointer of a row may be used: flag for kFlag, variable for kNumber, neither
// for kColour. The other pointers are null, so test the kind before going through one.
enum class Kind { kFlag, kNumber, kColour };

struct OptionRow {
    const char* word;
    Kind kind;
    std::uint8_t PatchOptions::*flag;      // kFlag
    std::int32_t PatchOptions::*variable;  // kNumber
    std::int32_t value;                    // kNumber: the digit minus one
    bool in_usage;                         // described in talv-patch's usage text
    const char* effect;
};

// clang-format off
constexpr OptionRow aPatchOptions[] = {
    {"-ham",    Kind::kFlag,   &PatchOptions::bHam,    nullptr,                    0, true,  "to display all dialog messages"},             //  0
    {"-hrm",    Kind::kFlag,   &PatchOptions::bHrm,    nullptr,                    0, true,  "to keep repeating message 0 or all"},         //  1
    {"-dbc4",   Kind::kFlag,   &PatchOptions::bDbc4,   nullptr,                    0, true,  "to delay 4 (not 3) between glyphs"},          //  2
    {"-alt1",   Kind::kNumber, nullptr,                &PatchOptions::nAltIcons,   0, true,  "to use alternative Weapon Power icons"},      //  3
    {"-alt2",   Kind::kNumber, nullptr,                &PatchOptions::nAltIcons,   1, true,  "to use alternative Weapon Power icons"},      //  4
    {"-alt3",   Kind::kNumber, nullptr,                &PatchOptions::nAltIcons,   2, true,  "to use alternative Weapon Power icons"},      //  5
    {"-alt4",   Kind::kNumber, nullptr,                &PatchOptions::nAltIcons,   3, true,  "to use alternative Weapon Power icons"},      //  6
    {"-wpn1",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 0, true,  "to have Weapon Menu say WEAPON"},             //  7
    {"-wpn2",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 1, true,  "to have Weapon Menu say SPECIAL WEAPON"},     //  8
    {"-wpn3",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 2, true,  "to have Weapon Menu say SUB WEAPON (centered)"},   //  9
    {"-wpn4",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 3, true,  "to have Weapon Menu say SUB-WEAPON (centered)"},   // 10
    {"-wpn5",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 4, true,  "to have Weapon Menu say ALT WEAPON (centered)"},   // 11
    {"-wpn6",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 5, true,  "to have Weapon Menu say EXTRA WEAPON (centered)"}, // 12
    {"-wpn7",   Kind::kNumber, nullptr,                &PatchOptions::nWeaponMenu, 6, true,  "to have Weapon Menu say WEAPON (centered)"},       // 13
    {"-t1234",  Kind::kColour, nullptr,                nullptr,                    0, true,  "to set text color to U=1 V=2 Y=34 (in hex)"},      // 14
    {"-unlock", Kind::kFlag,   &PatchOptions::bUnlock, nullptr,                    0, false, "to set the IPL patch's unlock flag"},              // 15
    {"-armor",  Kind::kFlag,   &PatchOptions::bArmor,  nullptr,                    0, false, "to set the IPL patch's armor flag"},               // 16
};
// clang-format on

int hex_digit(char c) {
    // Both letter cases count, so 'b' and 'B' each give 11. The -1 lies outside 0 to 15, which
    // lets the caller tell a bad character from a digit.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "-t" with exactly four hex digits; false leaves the colour unchanged.
[[nodiscard]] bool read_colour_option(PatchOptions& options, std::string_view argument) {
    // The size test comes first so that an empty or one-character argument is never indexed. Six
    // is "-t" plus four digits, so a short value needs leading zeros: "-t12" is refused, "-t0012"
    // is read.
    if (argument.size() != 6 || argument[0] != '-' || (argument[1] != 'T' && argument[1] != 't')) {
        return false;
    }
    // Collected in a local, so a bad digit halfway through leaves the options as they were.
    std::int32_t value = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = hex_digit(argument[i]);
        if (digit < 0) return false;
        // For "-t19E2" the value goes 0x1, 0x19, 0x19E, 0x19E2 (6626). Four digits reach at most
        // 0xFFFF, so the sum cannot overflow.
        value = value * 16 + digit;
    }
    options.nTextColor = value;
    return true;
}

}  // namespace

// Words of one group share a variable, so the last one read wins: "-alt1" followed by "-alt3"
// leaves 2. Flags are only ever set here; no word clears one.
bool read_patch_option(PatchOptions& options, std::string_view argument) {
    for (const OptionRow& row : aPatchOptions) {
        // The colour row's word is a sample and both its member pointers are null, so a match on
        // it must not reach the stores below. Even a literal "-t1234" falls through to
        // read_colour_option, which stores 0x1234.
        if (row.kind == Kind::kColour || !same_word(argument, row.word)) continue;
        if (row.kind == Kind::kFlag) {
            options.*row.flag = 1;
        } else {
            options.*row.variable = row.value;
        }
        return true;
    }
    return read_colour_option(options, argument);
}

void print_patch_usage() {
    for (const OptionRow& row : aPatchOptions) {
        if (!row.in_usage) continue;
        // The quotes are added before padding so that the field width covers them: "-ham" takes 6
        // of the 8 columns and gets two spaces, "-t1234" fills all 8. A longer word would not be
        // cut, but would push its text out of line.
        const std::string quoted = std::string("\"") + row.word + "\"";
        out_printf("Use %-8s %s.\n", quoted.c_str(), row.effect);
    }
}

std::vector<PatchOptionHelp> patch_option_help() {
    // A freshly constructed PatchOptions supplies the defaults, so the help follows a changed
    // initial value without an edit here.
    const PatchOptions defaults;
    std::vector<PatchOptionHelp> help;
    for (const OptionRow& row : aPatchOptions) {
        // kOtherWord is the starting assumption and stays for a number row whose value is not the
        // default. With a default of 0, "-alt1" would become kThisWord and "-alt2" to "-alt4"
        // would keep it.
        PatchOptionHelp entry{row.word, row.effect, OptionDefault::kOtherWord, {}};
        switch (row.kind) {
        case Kind::kFlag:
            entry.is_default = defaults.*row.flag == 0 ? OptionDefault::kOff : OptionDefault::kThisWord;
            break;
        case Kind::kNumber:
            if (defaults.*row.variable == row.value) entry.is_default = OptionDefault::kThisWord;
            break;
        case Kind::kColour: {
            char word[16];
            // Padding to four digits keeps the word in the form read_colour_option accepts: 0x9E2
            // becomes "-t09E2". The buffer has room even for eight digits, and the text is copied
            // into the entry before it goes out of scope.
            std::snprintf(word, sizeof word, "-t%04X", static_cast<unsigned>(defaults.nTextColor));
            entry.is_default = OptionDefault::kValue;
            entry.default_word = word;
            break;
        }
        }
        help.push_back(std::move(entry));
    }
    return help;
}

}  // namespace talv
