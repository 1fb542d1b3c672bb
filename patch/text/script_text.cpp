/*
 * Measures and encodes a string token in two passes over the same text. The first pass rejects bad
 * characters and gives the exact size, so the second can write without any checks of its own.
 */
#include "script_text.h"

#include "script_errors.h"
#include "script_tokenizer.h"

namespace talv {

std::int32_t encoded_token_length(const ScriptTokenizer& t) {
    std::int32_t length = 0;
    for (std::int32_t i = 0; i < t.nTokenLength; ++i, ++length) {
        const std::uint8_t byte = t.pTokenText[i];
        if (byte >= 0x80) {
            (void)script_error(t, "Found Shift-JIS instead of ASCII at line %lld in file \"%s\"!\nAborting!\n");
            return -1;
        }
        if (byte != '|') continue;
        // A '|' at the end would take the closing brace as its digit: never a digit.
        const bool has_digit = i + 1 < t.nTokenLength && t.pTokenText[i + 1] >= '1' &&
                               t.pTokenText[i + 1] <= '9';
        if (!has_digit) {
            (void)script_error(t, "Illegal kern value (1..9 is allowed) at line %lld in file \"%s\"!\nAborting!\n");
            return -1;
        }
        // Skips the digit, so an escape counts as one byte: "A|3B" is four characters long but
        // gives 3.
        ++i;
    }
    return length;
}

std::size_t encode_token_text(const ScriptTokenizer& t, std::uint8_t* out) {
    std::size_t count = 0;
    for (std::int32_t i = 0; i < t.nTokenLength; ++i) {
        std::uint8_t byte = t.pTokenText[i];
        if (byte == '|' && i + 1 < t.nTokenLength) {
            // For "|3" this stores 0x20 - 3 = 0x1D; the digits 1 to 9 give 0x1F down to 0x17.
            byte = static_cast<std::uint8_t>(0x20 - (t.pTokenText[i + 1] - '0'));
            ++i;
        }
        out[count++] = byte;
    }
    return count;
}

}  // namespace talv
