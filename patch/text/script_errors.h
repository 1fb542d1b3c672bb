// How the text compilers refuse a script: the message names the tokenizer's current line and
// file, and the compiler stops.
#pragma once

#include <cstdint>
#include <optional>

#include "patch/tokenizer_state.h"

namespace talv {

// Prints message, a format whose only conversions are the line ("%d") and then the file
// ("%s"), with the tokenizer's current line and file. Always false, so a compiler can
// `return script_error(...)`.
[[nodiscard]] bool script_error(const ScriptTokenizer& tokenizer, const char* message);

// The number of token (the current one) when it is a TOKEN_NUMBER from lo to hi. Otherwise
// nothing: after a TOKEN_ERROR (its message is out already), after printing missing for any
// other token, or out_of_range for a number outside lo..hi (both through script_error).
[[nodiscard]] std::optional<std::int32_t> token_number_in(const ScriptTokenizer& tokenizer, int token,
                                                          std::int32_t lo, std::int32_t hi,
                                                          const char* missing,
                                                          const char* out_of_range);

// The same for the next token.
[[nodiscard]] std::optional<std::int32_t> next_number_in(ScriptTokenizer& tokenizer, std::int32_t lo,
                                                         std::int32_t hi, const char* missing,
                                                         const char* out_of_range);

}  // namespace talv
