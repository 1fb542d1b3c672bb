#include "script_errors.h"

#include "common/output.h"
#include "script_tokenizer.h"

namespace talv {

bool script_error(const char* message) {
    out_printf(message, g_nScriptLine, g_pScriptName);
    return false;
}

std::optional<std::int32_t> token_number_in(int token, std::int32_t lo, std::int32_t hi,
                                            const char* missing, const char* out_of_range) {
    if (token == TOKEN_ERROR) return std::nullopt;
    if (token != TOKEN_NUMBER) {
        script_error(missing);
        return std::nullopt;
    }
    const std::int32_t value = get_token_number();
    if (value < lo || value > hi) {
        script_error(out_of_range);
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> next_number_in(std::int32_t lo, std::int32_t hi, const char* missing,
                                           const char* out_of_range) {
    return token_number_in(get_token(), lo, hi, missing, out_of_range);
}

}  // namespace talv
