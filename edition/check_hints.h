// The input check's hints: indented lines after a program's message, each beginning "hint:",
// that say what the message means for this file and what to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "patch/tokenizer_state.h"

namespace talv {

// The file does not start with the byte-order mark: what the mark is, what the file starts
// with instead, and how to save it with the mark.
[[nodiscard]] std::string byte_order_mark_hint(const std::uint8_t* start, std::size_t size);

// The character at `at` (a byte of the tokenizer's file), or, inside the current text, every
// character from it that is not ASCII: each as itself (an invisible one by its name), its U+
// code, its column and, where one is common, its ASCII stand-in.
[[nodiscard]] std::string character_hints(const ScriptTokenizer& tokenizer, const std::uint8_t* at);

// The warning for a number the build stores silently changed (only its low bits).
[[nodiscard]] std::string masked_number_warning(const ScriptTokenizer& tokenizer, const char* field,
                                                std::uint64_t value, std::uint32_t stored);

}  // namespace talv
