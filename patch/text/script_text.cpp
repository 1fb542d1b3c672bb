#include "script_text.h"

#include "script_errors.h"
#include "script_tokenizer.h"

namespace talv {

std::int32_t encoded_token_length(const ScriptTokenizer& t) {
    std::int32_t length = 0;
    bool reported = false;  // a compile that goes on reports a text once
    for (std::int32_t i = 0; i < t.nTokenLength; ++i, ++length) {
        const std::uint8_t byte = t.pTokenText[i];
        if (byte >= 0x80) {
            if (reported) continue;
            if (!script_error_goes_on(t, "Found Shift-JIS instead of ASCII at line %lld in file \"%s\"!\nAborting!\n",
                                      t.pTokenText + i)) {
                return -1;
            }
            reported = true;
            continue;
        }
        if (byte != '|') continue;
        // A '|' at the end would take the closing brace as its digit: never a digit.
        const bool has_digit = i + 1 < t.nTokenLength && t.pTokenText[i + 1] >= '1' &&
                               t.pTokenText[i + 1] <= '9';
        if (!has_digit && !reported) {
            if (!script_error_goes_on(t, "Illegal kern value (1..9 is allowed) at line %lld in file \"%s\"!\nAborting!\n",
                                      t.pTokenText + i)) {
                return -1;
            }
            reported = true;
        }
        // As encode_token_text: a '|' with a byte after it takes that byte, whatever it is.
        if (i + 1 < t.nTokenLength) ++i;
    }
    return length;
}

std::size_t encode_token_text(const ScriptTokenizer& t, std::uint8_t* out) {
    std::size_t count = 0;
    for (std::int32_t i = 0; i < t.nTokenLength; ++i) {
        std::uint8_t byte = t.pTokenText[i];
        if (byte == '|' && i + 1 < t.nTokenLength) {
            byte = static_cast<std::uint8_t>(0x20 - (t.pTokenText[i + 1] - '0'));
            ++i;
        }
        out[count++] = byte;
    }
    return count;
}

}  // namespace talv
