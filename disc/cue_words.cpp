/*
 * Cuts a cue-sheet line into words with their positions, and reads and writes its short numbers.
 * The words are views into the caller's line and last only as long as its text does.
 */
#include "cue_words.h"

#include <cstdio>

namespace talv {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::vector<CueWord>> split_cue_words(std::string_view line) {
    std::vector<CueWord> words;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && is_space(line[at])) ++at;
        if (at == line.size()) return words;
        CueWord word;
        word.at = at;
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word.quoted = true;
            word.text = line.substr(at + 1, close - at - 1);
            // The scan goes on right after the closing quote, so a word may follow it with no
            // space between.
            at = close + 1;
        } else {
            // A quote inside an unquoted word is an ordinary character; only one at the word's
            // start opens a name.
            const std::size_t start = at;
            while (at < line.size() && !is_space(line[at])) ++at;
            word.text = line.substr(start, at - start);
        }
        word.size = at - word.at;
        words.push_back(word);
    }
}

std::string_view cue_keyword(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && is_space(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !is_space(line[end])) ++end;
    if (at < line.size() && line[at] == '"') return {};
    return line.substr(at, end - at);
}

std::optional<std::uint32_t> cue_number(std::string_view text, std::uint32_t most) {
    // Two digits at most, so value cannot pass 99 or overflow; "7" and "07" read alike, "007" is
    // refused.
    if (text.empty() || text.size() > 2) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

std::string cue_number_text(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", number);
    return text;
}

}  // namespace talv
