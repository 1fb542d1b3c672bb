// The input check's hints: indented lines after a program's message, each beginning "hint:",
// that say what the message means for this file and what to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/win_error.h"
#include "patch/check.h"

namespace talv {

// The last column worked out in a file, so the next one on its line counts on from there
// rather than from the line's start: many errors on one long line cost one pass over it.
struct ColumnCache {
    const std::uint8_t* at = nullptr;
    std::size_t column = 0;
};

// The file does not start with the byte-order mark: what the mark is, what the file starts
// with instead, and how to save it with the mark.
[[nodiscard]] std::string byte_order_mark_hint(const std::uint8_t* start, std::size_t size);

// The character at `at` (a byte of the tokenizer's file), or, inside the current text, every
// character from it that is not ASCII: each as itself (an invisible one by its name), its U+
// code, its column and, where one is common, its ASCII stand-in.
[[nodiscard]] std::string character_hints(const ScriptTokenizer& tokenizer, const std::uint8_t* at,
                                          ColumnCache& columns);
[[nodiscard]] std::string character_hints(const ScriptTokenizer& tokenizer, const std::uint8_t* at);

// After a message that a file could not be opened, which names no cause: the cause in words
// ("  (error 4: too many files are open)") with a hint where one helps. Empty for a file or
// folder that is missing, which the message says already, and for success.
[[nodiscard]] std::string open_failure_words(WinError code);

// The warning for a number the build stores silently changed (only its low bits).
[[nodiscard]] std::string masked_number_warning(const ScriptTokenizer& tokenizer, const char* field,
                                                std::uint64_t value, std::uint32_t stored);

}  // namespace talv
