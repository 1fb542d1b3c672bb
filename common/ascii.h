// Locale-independent ASCII helpers: option words match whatever the user's code page.
#pragma once

#include <string_view>

namespace talv {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole-string comparison that ignores ASCII letter case.
constexpr bool same_word(std::string_view argument, std::string_view word) {
    if (argument.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (ascii_lower(argument[i]) != ascii_lower(word[i])) return false;
    }
    return true;
}

}  // namespace talv
