// The body of a message, as the dialogue and slide-show compilers both read it: text lines
// (each followed by its end-of-line delay) up to the number that ends the message.
#pragma once

#include <cstdint>

#include "patch/tokenizer_state.h"

namespace talv {

inline constexpr std::int32_t kMessageLineWarnLength = 32;  // longer lines are only warned about

enum class MessagePart {
    kLine,    // the current token is a string: one line of text
    kNumber,  // the current token is a number: the message's end, or a command between lines
    kFailed,  // the tokenizer failed, or the file ended inside the message (message printed)
};

// Reads the next token of a message body. A line longer than 32 characters is only warned
// about (the message, then its length and text): it is kept as it is.
[[nodiscard]] MessagePart next_message_part(ScriptTokenizer& tokenizer);

}  // namespace talv
