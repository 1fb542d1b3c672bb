#include "message_lines.h"

#include "common/output.h"
#include "script_errors.h"
#include "script_tokenizer.h"

namespace talv {

MessagePart next_message_part() {
    const int token = get_token();
    if (token == TOKEN_ERROR) return MessagePart::kFailed;
    if (token == TOKEN_EOF) {
        script_error("Unexpected EOF in the middle of message text at line %d in file \"%s\"!\nAborting!\n");
        return MessagePart::kFailed;
    }
    if (token == TOKEN_NUMBER) return MessagePart::kNumber;
    if (g_nTokenLength > kMessageLineWarnLength) {
        script_error("Message string too long (max 32) at line line %d in file \"%s\"!\nAborting!\n");
        out_printf("%d long \"%.*s\"\n", g_nTokenLength, g_nTokenLength,
                   reinterpret_cast<const char*>(g_pTokenText));
    }
    return MessagePart::kLine;
}

}  // namespace talv
