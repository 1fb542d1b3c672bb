/*
 * Shared error reporting and range-checked number reading for the text compilers. Failures are
 * printed here and come back as false or an empty optional, so callers only need to stop.
 */
#include "script_errors.h"

#include "common/output.h"
#include "script_tokenizer.h"

namespace talv {

bool script_error(const ScriptTokenizer& tokenizer, const char* message) {
    out_printf(message, static_cast<long long>(tokenizer.nScriptLine), tokenizer.pScriptName);
    return false;
}

std::optional<std::int32_t> token_number_in(const ScriptTokenizer& tokenizer, int token,
                                            std::int32_t lo, std::int32_t hi, const char* missing,
                                            const char* out_of_range) {
    // Tested first because the tokenizer has already printed its message; falling through would
    // add a misleading second one.
    if (token == TOKEN_ERROR) return std::nullopt;
    if (token != TOKEN_NUMBER) {
        (void)script_error(tokenizer, missing);
        return std::nullopt;
    }
    const std::int32_t value = get_token_number(tokenizer);
    // Both limits are allowed: with 1..255, the values 1 and 255 pass while 0 and 256 are refused.
    if (value < lo || value > hi) {
        (void)script_error(tokenizer, out_of_range);
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> next_number_in(ScriptTokenizer& tokenizer, std::int32_t lo,
                                           std::int32_t hi, const char* missing,
                                           const char* out_of_range) {
    const int token = get_token(tokenizer);
    return token_number_in(tokenizer, token, lo, hi, missing, out_of_range);
}

}  // namespace talv
