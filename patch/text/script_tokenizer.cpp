/*
 * Turns a script file into tokens for the text compilers. load_script_file reads the whole file
 * into a ScriptBuffer, checks its byte-order mark and points the tokenizer just past it; each
 * get_token call then moves the cursor on and leaves the token as a pointer and length into that
 * buffer. Token text is neither copied nor zero-terminated, so it must be used before the next
 * get_token call and before the buffer is freed.
 */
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

// With a null cursor get_token answers TOKEN_EOF. The line number and script name are left as they
// were.
void clear_tokenizer_state(ScriptTokenizer& t) {
    t.pScriptCursor = nullptr;
    t.pScriptEnd = nullptr;
    t.pTokenText = nullptr;
    t.nTokenLength = 0;
}

[[nodiscard]] bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Consumes the line break under the cursor: CR LF is one, a lone CR or LF is one.
void consume_line_break(ScriptTokenizer& t) {
    // The bound is tested before the second byte is read, since a CR may be the last byte of the
    // file.
    if (*t.pScriptCursor == '\r' && t.pScriptCursor + 1 < t.pScriptEnd &&
        t.pScriptCursor[1] == '\n') {
        ++t.pScriptCursor;
    }
    ++t.pScriptCursor;
    ++t.nScriptLine;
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
        out_printf(messages.cannot_open, path);
        return false;
    case WholeFileStatus::Unreadable:
    case WholeFileStatus::TooLarge:
        out_printf(messages.cannot_read, path);
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(file.size());
    std::unique_ptr<std::uint8_t[]> bytes = allocate_text_buffer(count, false);
    if (!bytes || file.read({bytes.get(), count}) != WholeFileStatus::Loaded) {
        out_printf(messages.cannot_read, path);
        return false;
    }

    // The buffer takes ownership only after a complete read, so the failures above leave it empty.
    buffer.m_bytes = std::move(bytes);
    buffer.m_size = count;
    buffer.m_tokenizer = &tokenizer;
    const std::uint8_t* start = buffer.m_bytes.get();
    if (count < 3 || start[0] != kByteOrderMark[0] || start[1] != kByteOrderMark[1] ||
        start[2] != kByteOrderMark[2]) {
        buffer.reset();
        // reset() clears only a tokenizer that points into these bytes, and this one has not been
        // pointed at them yet, so its old state is dropped here.
        clear_tokenizer_state(tokenizer);
        out_printf(messages.not_utf8, path);
        return false;
    }
    tokenizer.pScriptName = path;
    tokenizer.pTokenTooLong = messages.too_long;
    tokenizer.pScriptEnd = start + count;
    tokenizer.pScriptCursor = start + 3;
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
int read_string_token(ScriptTokenizer& t) {
    const std::uint8_t* text = t.pScriptCursor + 1;
    const std::uint8_t* scan = text;
    while (scan < t.pScriptEnd && *scan != '}' && *scan != '\r' && *scan != '\n') ++scan;
    // The end of the file is tested before the byte is read. A second '{' does not stop the scan
    // and becomes part of the text.
    if (scan >= t.pScriptEnd || *scan != '}') {
        (void)script_error(t, "String not terminated at line %lld in script file %s ... aborting!\n");
        return TOKEN_ERROR;
    }
    if (!set_token(t, text, scan)) return TOKEN_ERROR;
    // The cursor moves past the '}' only on success; after an error it still stands on the '{'.
    t.pScriptCursor = scan + 1;
    return TOKEN_STRING;
}

}  // namespace

// Only spaces, line breaks and ';' comments are skipped, so a tab is an unexpected character.
// Tokens need no separator: "12{Hi}" gives a number, then a string.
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
        out_printf("Unexpected character '%c' at line %lld in script file \"%s\"!\nAborting!\n",
                   byte, static_cast<long long>(t.nScriptLine), t.pScriptName);
        return TOKEN_ERROR;
    }
}

// Valid only after TOKEN_NUMBER, as the bytes are taken for digits without a check.
std::int32_t get_token_number(const ScriptTokenizer& t) {
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < t.nTokenLength; ++i) {
        // "255" builds up as 2, 25, 255. Unsigned arithmetic keeps the wrap defined: 4294967297
        // gives 1.
        value = value * 10u + static_cast<std::uint32_t>(t.pTokenText[i] - '0');
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace talv
