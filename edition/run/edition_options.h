// talv-edition's command line: its own words, and the words it passes on to the two programs.
#pragma once

#include <string>

#include "mix/check.h"
#include "patch/check.h"

namespace talv {

struct EditionOptions {
    PatchOptions patch_options;  // what the talv-patch words set, in the order given
    int mix_mode = 1;            // the last mode word's digit
    MixOptions mix;              // the remix's options, read from the mode words
    bool check_only = false;     // "-check"
    bool make_xdelta = false;    // "-xdelta"
    std::string disc;            // "-disc F": the player's dump (a cue sheet or a CHD); empty: none
    bool make_chd = false;       // "-chd": the English disc also as a CHD
};

// Conflict: "-check" with "-xdelta". NoDump: "-disc" with no cue sheet after it. "-chd" without
// "-disc" (ChdWithoutDisc), or with "-check" (ChdWithCheck).
enum class OptionsVerdict { Run, Help, Unknown, Conflict, NoDump, ChdWithoutDisc, ChdWithCheck };

struct ParsedOptions {
    OptionsVerdict verdict = OptionsVerdict::Run;
    EditionOptions options;
    std::string unknown;  // the argument that is not an option (verdict Unknown)
};

// Reads the arguments after the program name in order; "-h" or an unknown word ends the
// reading; "-check" with "-xdelta", and "-chd" without "-disc" or with "-check", are refused.
// Prints nothing and changes nothing outside the result.
[[nodiscard]] ParsedOptions read_edition_options(int argc, const char* const* argv);

void print_edition_usage();

}  // namespace talv
