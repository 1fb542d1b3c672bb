// Text encoding shared by the credits and slide-show compilers: 7-bit ASCII copied as is,
// a kern escape '|' plus '1'..'9' stored as one byte 0x20 minus the digit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "patch/tokenizer_state.h"

namespace talv {

// Bytes the encoding of the current TOKEN_STRING takes (no terminator), or -1 after printing
// the non-ASCII or kern message for it (with the tokenizer's line and file). Writes nothing.
[[nodiscard]] std::int32_t encoded_token_length(const ScriptTokenizer& tokenizer);

// Encodes the current TOKEN_STRING to out, which must have room for encoded_token_length()
// bytes; returns the count written. Call only after encoded_token_length() succeeded.
std::size_t encode_token_text(const ScriptTokenizer& tokenizer, std::uint8_t* out);

}  // namespace talv
