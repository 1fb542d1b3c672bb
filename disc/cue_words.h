// The words of a cue-sheet line: separated by spaces or tabs, a word that starts with a double
// quote running to the next one (a name with spaces), as the sheet's own grammar has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talv {

struct CueWord {
    std::string_view text;  // without its quotes
    std::size_t at = 0;     // where the word starts in the line, its opening quote included
    std::size_t size = 0;   // its length in the line, quotes included
    bool quoted = false;
};

// The words of line; none when a quote opens a word and nothing closes it.
[[nodiscard]] std::optional<std::vector<CueWord>> split_cue_words(std::string_view line);

// The line's first word when it is not quoted (a command's keyword); empty otherwise.
[[nodiscard]] std::string_view cue_keyword(std::string_view line);

// One or two decimal digits (a TRACK or INDEX number) up to most; none otherwise.
[[nodiscard]] std::optional<std::uint32_t> cue_number(std::string_view text, std::uint32_t most);

// A TRACK or INDEX number as a sheet writes it: two digits ("02").
[[nodiscard]] std::string cue_number_text(std::uint32_t number);

}  // namespace talv
