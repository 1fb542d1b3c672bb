// talv-patch's option words in one table: what each sets, what its usage line says, and which
// is a group's default. The command line reads words with it, the usage text is printed from
// it, and talv-edition lists it in its help.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "patch/patch_options.h"

namespace talv {

// Stores in options what one argument names, as the command line does; false (nothing
// stored) when it is not an option of talv-patch. "-h" is not one.
[[nodiscard]] bool read_patch_option(PatchOptions& options, std::string_view argument);

// talv-patch's usage text, one line per word it describes.
void print_patch_usage();

// What a run without the word has.
enum class OptionDefault {
    kOtherWord,  // another word of its group is the default
    kThisWord,   // the word sets what a run has without it
    kOff,        // a flag a run without it leaves clear
    kValue,      // a word for any value ("-t1234"); default_word names the default one
};

// One word as talv-edition's help lists it, in the table's order.
struct PatchOptionHelp {
    std::string_view word;
    std::string_view effect;  // "to display all dialog messages": no full stop
    OptionDefault is_default;
    std::string default_word;  // kValue only: "-t19E2"
};

[[nodiscard]] std::vector<PatchOptionHelp> patch_option_help();

}  // namespace talv
