/*
 * Sorts the next token of a message body into a text line, a number or a failure; text of any
 * length passes as a line.
 */
#include "message_lines.h"

#include "common/output.h"
#include "script_errors.h"
#include "script_tokenizer.h"

namespace talv {

MessagePart next_message_part(ScriptTokenizer& t) {
    const int token = get_token(t);
    // get_token has already reported this error, so a message here would report it twice.
    if (token == TOKEN_ERROR) return MessagePart::kFailed;
    if (token == TOKEN_EOF) {
        (void)script_error(t, "Unexpected EOF in the middle of message text at line %lld in file \"%s\"!\nAborting!\n");
        return MessagePart::kFailed;
    }
    if (token == TOKEN_NUMBER) return MessagePart::kNumber;
    // The length is in bytes: 32 passes, and 17 two-byte UTF-8 letters make 34 and draw the
    // warning.
    if (t.nTokenLength > kMessageLineWarnLength) {
        if (prints_issues(t)) {
            out_printf("Message string too long (max 32) at line line %lld in file \"%s\"!\nAborting!\n",
                       static_cast<long long>(t.nScriptLine), t.pScriptName);
            out_printf("%d long \"%.*s\"\n", t.nTokenLength, t.nTokenLength,
                       reinterpret_cast<const char*>(t.pTokenText));
        }
        note_issue(t, ScriptIssue::kLongLine);
    }
    return MessagePart::kLine;
}

}  // namespace talv
