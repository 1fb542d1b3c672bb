#include "script_tokenizer.h"

#include <cstdint>

#include "common/output.h"
#include "common/whole_file.h"
#include "script_errors.h"
#include "text_buffer.h"

namespace talv {

namespace {

constexpr std::uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// A token's length fits nTokenLength, or the token is refused: never cut to 32 bits.
[[nodiscard]] bool set_token(ScriptTokenizer& t, const std::uint8_t* text, const std::uint8_t* end) {
    if (end - text > INT32_MAX) return script_error(t, t.pTokenTooLong);
    t.pTokenText = text;
    t.nTokenLength = static_cast<std::int32_t>(end - text);
    return true;
}

void clear_tokenizer_state(ScriptTokenizer& t) {
    t.pScriptCursor = nullptr;
    t.pScriptStart = nullptr;
    t.pLineStart = nullptr;
    t.pScriptEnd = nullptr;
    t.pTokenText = nullptr;
    t.nTokenLength = 0;
}

[[nodiscard]] bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Either UTF-16 mark: such a file read as bytes would give an error for every other byte.
[[nodiscard]] bool looks_like_utf16(const std::uint8_t* start, std::size_t count) {
    return count >= 2 && ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF));
}

// The bytes of the UTF-8 sequence that starts at at (1 for a stray or ASCII byte).
[[nodiscard]] std::ptrdiff_t utf8_sequence(const std::uint8_t* at, const std::uint8_t* end) {
    std::ptrdiff_t length = 1;
    if (*at >= 0xC0) {
        while (at + length < end && (at[length] & 0xC0) == 0x80 && length < 4) ++length;
    }
    return length;
}

// Consumes the line break under the cursor: CR LF is one, a lone CR or LF is one.
void consume_line_break(ScriptTokenizer& t) {
    if (*t.pScriptCursor == '\r' && t.pScriptCursor + 1 < t.pScriptEnd &&
        t.pScriptCursor[1] == '\n') {
        ++t.pScriptCursor;
    }
    ++t.pScriptCursor;
    ++t.nScriptLine;
    t.pLineStart = t.pScriptCursor;
}

}  // namespace

ScriptBuffer::~ScriptBuffer() { reset(); }

void ScriptBuffer::reset() {
    // A tokenizer that has since been set up on another buffer is left alone. The upper bound is
    // inclusive because pScriptEnd points one past the last byte.
    if (m_bytes && m_tokenizer != nullptr && m_tokenizer->pScriptEnd != nullptr &&
        m_tokenizer->pScriptEnd >= m_bytes.get() && m_tokenizer->pScriptEnd <= m_bytes.get() + m_size) {
        clear_tokenizer_state(*m_tokenizer);
    }
    m_bytes.reset();
    m_size = 0;
    m_tokenizer = nullptr;
}

bool load_script_file(ScriptTokenizer& tokenizer, const char* path,
                      const ScriptFileMessages& messages, ScriptBuffer& buffer) {
    buffer.reset();
    WholeFile file;
    switch (file.open(path, SIZE_MAX)) {
    case WholeFileStatus::Loaded:
        break;
    case WholeFileStatus::NotOpened:
        if (prints_issues(tokenizer)) out_printf(messages.cannot_open, path);
        note_issue(tokenizer, ScriptIssue::kNotOpened);
        return false;
    case WholeFileStatus::Unreadable:
    case WholeFileStatus::TooLarge:
        if (prints_issues(tokenizer)) out_printf(messages.cannot_read, path);
        note_issue(tokenizer, ScriptIssue::kError);
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(file.size());
    std::unique_ptr<std::uint8_t[]> bytes = allocate_text_buffer(count, false);
    if (!bytes || file.read({bytes.get(), count}) != WholeFileStatus::Loaded) {
        if (prints_issues(tokenizer)) out_printf(messages.cannot_read, path);
        note_issue(tokenizer, ScriptIssue::kError);
        return false;
    }

    buffer.m_bytes = std::move(bytes);
    buffer.m_size = count;
    buffer.m_tokenizer = &tokenizer;
    const std::uint8_t* start = buffer.m_bytes.get();
    std::size_t text_at = 3;
    if (count < 3 || start[0] != kByteOrderMark[0] || start[1] != kByteOrderMark[1] ||
        start[2] != kByteOrderMark[2]) {
        if (prints_issues(tokenizer)) out_printf(messages.not_utf8, path);
        if (goes_on(tokenizer)) {
            // The sink looks at the file's first bytes for its hint.
            tokenizer.pScriptName = path;
            tokenizer.nScriptLine = 1;
            tokenizer.pScriptStart = start;
            tokenizer.pLineStart = start;
            tokenizer.pScriptEnd = start + count;
            note_issue(tokenizer, ScriptIssue::kNoByteOrderMark, start);
        }
        if (!goes_on(tokenizer) || looks_like_utf16(start, count)) {
            buffer.reset();
            clear_tokenizer_state(tokenizer);
            return false;
        }
        // The check reads the rest of the file as if it had the mark, to report all of it.
        text_at = 0;
    }
    tokenizer.pScriptName = path;
    tokenizer.pTokenTooLong = messages.too_long;
    tokenizer.pScriptStart = start + text_at;
    tokenizer.pScriptEnd = start + count;
    tokenizer.pScriptCursor = start + text_at;
    tokenizer.pLineStart = start + text_at;
    tokenizer.nScriptLine = 1;
    tokenizer.pTokenText = nullptr;
    tokenizer.nTokenLength = 0;
    return true;
}

namespace {

// A run of digits from the cursor.
int read_number_token(ScriptTokenizer& t) {
    const std::uint8_t* text = t.pScriptCursor;
    while (t.pScriptCursor < t.pScriptEnd && is_digit(*t.pScriptCursor)) ++t.pScriptCursor;
    return set_token(t, text, t.pScriptCursor) ? TOKEN_NUMBER : TOKEN_ERROR;
}

// The text from the '{' under the cursor to its '}', which must close it on the same line.
// A compile that goes on is past the text after an error too, so no caller reads it again.
int read_string_token(ScriptTokenizer& t) {
    const std::uint8_t* text = t.pScriptCursor + 1;
    const std::uint8_t* scan = text;
    while (scan < t.pScriptEnd && *scan != '}' && *scan != '\r' && *scan != '\n') ++scan;
    if (scan >= t.pScriptEnd || *scan != '}') {
        (void)script_error(t, "String not terminated at line %lld in script file %s ... aborting!\n");
        if (goes_on(t)) t.pScriptCursor = scan;  // the check goes on at the next line
        return TOKEN_ERROR;
    }
    if (!set_token(t, text, scan)) {
        if (goes_on(t)) t.pScriptCursor = scan + 1;
        return TOKEN_ERROR;
    }
    t.pScriptCursor = scan + 1;
    return TOKEN_STRING;
}

// Outside braces: what may not stand there (anything but spaces, line breaks, comments, digits
// and texts).
[[nodiscard]] bool is_unexpected(std::uint8_t byte) {
    return byte != ' ' && byte != '\n' && byte != '\r' && byte != ';' && byte != '{' &&
           !is_digit(byte);
}

}  // namespace

int get_token(ScriptTokenizer& t) {
    t.pTokenText = nullptr;
    t.nTokenLength = 0;
    if (t.pScriptCursor == nullptr) return TOKEN_EOF;
    for (;;) {
        while (t.pScriptCursor < t.pScriptEnd && *t.pScriptCursor == ' ') ++t.pScriptCursor;
        if (t.pScriptCursor >= t.pScriptEnd) return TOKEN_EOF;

        const std::uint8_t byte = *t.pScriptCursor;
        if (byte == '\n' || byte == '\r') {
            consume_line_break(t);
            continue;
        }
        if (byte == ';') {
            while (t.pScriptCursor < t.pScriptEnd && *t.pScriptCursor != '\r' &&
                   *t.pScriptCursor != '\n') {
                ++t.pScriptCursor;
            }
            continue;  // the line break, if any, is consumed above
        }
        if (is_digit(byte)) return read_number_token(t);
        if (byte == '{') return read_string_token(t);
        if (t.pIssueSink != nullptr && t.pIssueSink->tallies_only()) {
            // One error per character, as below, counted in one go.
            std::uint64_t count = 0;
            while (t.pScriptCursor < t.pScriptEnd && is_unexpected(*t.pScriptCursor)) {
                t.pScriptCursor += utf8_sequence(t.pScriptCursor, t.pScriptEnd);
                ++count;
            }
            t.pIssueSink->tally(t, ScriptIssue::kError, count);
            continue;
        }
        if (prints_issues(t)) {
            out_printf("Unexpected character '%c' at line %lld in script file \"%s\"!\nAborting!\n",
                       byte, static_cast<long long>(t.nScriptLine), t.pScriptName);
        }
        note_issue(t, ScriptIssue::kError, t.pScriptCursor);
        if (!goes_on(t)) return TOKEN_ERROR;
        // The check passes over the character (all of it) and reads on.
        t.pScriptCursor += utf8_sequence(t.pScriptCursor, t.pScriptEnd);
    }
}

std::int32_t get_token_number(const ScriptTokenizer& t) {
    std::uint32_t value = 0;
    std::uint64_t whole = 0;  // the value without the wrap, for the check's warning
    for (std::int32_t i = 0; i < t.nTokenLength; ++i) {
        const auto digit = static_cast<std::uint32_t>(t.pTokenText[i] - '0');
        value = value * 10u + digit;
        whole = whole > UINT32_MAX ? whole : whole * 10u + digit;
    }
    if (whole > UINT32_MAX && t.pIssueSink != nullptr) {
        t.pIssueSink->masked_number(t, "number", whole, value);
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace talv
