/*
 * Reports script errors as text and to the sink, and tells the caller whether to carry on. The
 * error helpers all end in script_error_at, and the number readers build on them. After a broken
 * unit, resync_at_unit looks for a place to restart by reading ahead on copies of the tokenizer,
 * so the real one only ever moves to a line start or the end of the file.
 */
#include "script_errors.h"

#include "common/output.h"
#include "script_tokenizer.h"

namespace talv {

void note_issue(const ScriptTokenizer& tokenizer, ScriptIssue kind, const std::uint8_t* at) {
    if (tokenizer.pIssueSink != nullptr) tokenizer.pIssueSink->issue(tokenizer, kind, at);
}

bool script_error_at(const ScriptTokenizer& tokenizer, const char* message,
                     const std::uint8_t* at, ScriptIssue kind) {
    if (prints_issues(tokenizer)) {
        out_printf(message, static_cast<long long>(tokenizer.nScriptLine), tokenizer.pScriptName);
    }
    note_issue(tokenizer, kind, at);
    return false;
}

bool script_error(const ScriptTokenizer& tokenizer, const char* message) {
    return script_error_at(tokenizer, message, nullptr);
}

bool script_error_goes_on(const ScriptTokenizer& tokenizer, const char* message,
                          const std::uint8_t* at) {
    (void)script_error_at(tokenizer, message, at);
    return goes_on(tokenizer);
}

std::optional<std::int32_t> token_number_in(const ScriptTokenizer& tokenizer, int token,
                                            std::int32_t lo, std::int32_t hi, const char* missing,
                                            const char* out_of_range) {
    if (token == TOKEN_ERROR) return std::nullopt;
    if (token != TOKEN_NUMBER) {
        (void)script_error(tokenizer, missing);
        return std::nullopt;
    }
    const std::int32_t value = get_token_number(tokenizer);
    // The value is signed, so digits from 2^31 up can turn negative: 4294967295 arrives as -1 and
    // fails a lo of 0. With a sink set, the caller can still receive a value outside lo..hi.
    if (value < lo || value > hi) {
        if (script_error_goes_on(tokenizer, out_of_range, tokenizer.pTokenText)) return value;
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

namespace {

[[nodiscard]] bool is_line_break(std::uint8_t byte) { return byte == '\n' || byte == '\r'; }

// Past the next line break (CR LF counts one), or to the end; false at the end.
[[nodiscard]] bool to_next_line(ScriptTokenizer& t) {
    while (t.pScriptCursor < t.pScriptEnd && !is_line_break(*t.pScriptCursor)) ++t.pScriptCursor;
    if (t.pScriptCursor >= t.pScriptEnd) return false;
    // The bounds test keeps a CR that is the file's last byte from reading past the buffer.
    if (*t.pScriptCursor == '\r' && t.pScriptCursor + 1 < t.pScriptEnd && t.pScriptCursor[1] == '\n') {
        ++t.pScriptCursor;
    }
    ++t.pScriptCursor;
    ++t.nScriptLine;
    t.pLineStart = t.pScriptCursor;
    return true;
}

// A copy of t that reads on without a word and stops at its first error.
[[nodiscard]] ScriptTokenizer quiet_copy(const ScriptTokenizer& t) {
    // Without a sink the copy also stops at an error instead of skipping it, and nothing is
    // reported twice.
    ScriptTokenizer peek = t;
    peek.pIssueSink = nullptr;
    peek.bQuiet = true;
    return peek;
}

}  // namespace

bool resync_at_unit(ScriptTokenizer& t, const std::uint8_t* failed,
                    bool (*starts)(ScriptTokenizer& peek, const std::uint8_t* failed)) {
    if (!goes_on(t)) return false;
    if (t.pScriptCursor == nullptr) return true;
    // The backward scan below reads the byte before the cursor, so the cursor must lie within the
    // buffer first.
    if (t.pScriptCursor > t.pScriptEnd) t.pScriptCursor = t.pScriptEnd;
    // Going back to the start of the current line leaves nScriptLine correct and lets a unit that
    // begins on this very line be found.
    if (t.pLineStart != nullptr && t.pLineStart <= t.pScriptCursor) {
        t.pScriptCursor = t.pLineStart;
    } else {
        while (t.pScriptCursor > t.pScriptStart && !is_line_break(t.pScriptCursor[-1])) --t.pScriptCursor;
        t.pLineStart = t.pScriptCursor;
    }
    OutputCapture quiet;  // nothing should reach it; a quiet copy prints nothing
    do {
        // Lines that hold no token (blank, spaces, a comment) start no unit: go straight to the
        // line of the next token, so each is passed over once.
        ScriptTokenizer first = quiet_copy(t);
        (void)get_token(first);
        if (first.nScriptLine > t.nScriptLine && first.pLineStart != nullptr) {
            t.pScriptCursor = first.pLineStart;
            t.pLineStart = first.pLineStart;
            t.nScriptLine = first.nScriptLine;
        }
        ScriptTokenizer peek = quiet_copy(t);
        if (starts(peek, failed)) return true;
    } while (to_next_line(t));
    // No start was found: the cursor is at the end, where the caller's next get_token returns
    // TOKEN_EOF.
    return true;
}

}  // namespace talv
