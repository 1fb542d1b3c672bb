#include "script_tokenizer.h"

#include <cstdint>

#include "common/output.h"
#include "common/whole_file.h"
#include "script_errors.h"
#include "text_buffer.h"

namespace talv {

const char* g_pScriptName = nullptr;
std::int32_t g_nScriptLine = 0;
const std::uint8_t* g_pScriptCursor = nullptr;
const std::uint8_t* g_pScriptEnd = nullptr;
const std::uint8_t* g_pTokenText = nullptr;
std::int32_t g_nTokenLength = 0;

namespace {

constexpr std::uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

const char* g_pTokenTooLong = nullptr;  // the loaded file's message for a line too long

// A token's length fits g_nTokenLength, or the token is refused: never cut to 32 bits.
bool set_token(const std::uint8_t* text, const std::uint8_t* end) {
    if (end - text > INT32_MAX) return script_error(g_pTokenTooLong);
    g_pTokenText = text;
    g_nTokenLength = static_cast<std::int32_t>(end - text);
    return true;
}

void clear_tokenizer_state() {
    g_pScriptCursor = nullptr;
    g_pScriptEnd = nullptr;
    g_pTokenText = nullptr;
    g_nTokenLength = 0;
}

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Consumes the line break under the cursor: CR LF is one, a lone CR or LF is one.
void consume_line_break() {
    if (*g_pScriptCursor == '\r' && g_pScriptCursor + 1 < g_pScriptEnd &&
        g_pScriptCursor[1] == '\n') {
        ++g_pScriptCursor;
    }
    ++g_pScriptCursor;
    ++g_nScriptLine;
}

}  // namespace

ScriptBuffer::~ScriptBuffer() { reset(); }

void ScriptBuffer::reset() {
    if (m_bytes && g_pScriptEnd != nullptr && g_pScriptEnd >= m_bytes.get() &&
        g_pScriptEnd <= m_bytes.get() + m_size) {
        clear_tokenizer_state();
    }
    m_bytes.reset();
    m_size = 0;
}

bool load_script_file(const char* path, const ScriptFileMessages& messages, ScriptBuffer& buffer) {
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

    buffer.m_bytes = std::move(bytes);
    buffer.m_size = count;
    const std::uint8_t* start = buffer.m_bytes.get();
    if (count < 3 || start[0] != kByteOrderMark[0] || start[1] != kByteOrderMark[1] ||
        start[2] != kByteOrderMark[2]) {
        buffer.reset();
        clear_tokenizer_state();
        out_printf(messages.not_utf8, path);
        return false;
    }
    g_pScriptName = path;
    g_pTokenTooLong = messages.too_long;
    g_pScriptEnd = start + count;
    g_pScriptCursor = start + 3;
    g_nScriptLine = 1;
    g_pTokenText = nullptr;
    g_nTokenLength = 0;
    return true;
}

namespace {

// A run of digits from the cursor.
int read_number_token() {
    const std::uint8_t* text = g_pScriptCursor;
    while (g_pScriptCursor < g_pScriptEnd && is_digit(*g_pScriptCursor)) ++g_pScriptCursor;
    return set_token(text, g_pScriptCursor) ? TOKEN_NUMBER : TOKEN_ERROR;
}

// The text from the '{' under the cursor to its '}', which must close it on the same line.
int read_string_token() {
    const std::uint8_t* text = g_pScriptCursor + 1;
    const std::uint8_t* scan = text;
    while (scan < g_pScriptEnd && *scan != '}' && *scan != '\r' && *scan != '\n') ++scan;
    if (scan >= g_pScriptEnd || *scan != '}') {
        script_error("String not terminated at line %d in script file %s ... aborting!\n");
        return TOKEN_ERROR;
    }
    if (!set_token(text, scan)) return TOKEN_ERROR;
    g_pScriptCursor = scan + 1;
    return TOKEN_STRING;
}

}  // namespace

int get_token() {
    g_pTokenText = nullptr;
    g_nTokenLength = 0;
    if (g_pScriptCursor == nullptr) return TOKEN_EOF;
    for (;;) {
        while (g_pScriptCursor < g_pScriptEnd && *g_pScriptCursor == ' ') ++g_pScriptCursor;
        if (g_pScriptCursor >= g_pScriptEnd) return TOKEN_EOF;

        const std::uint8_t byte = *g_pScriptCursor;
        if (byte == '\n' || byte == '\r') {
            consume_line_break();
            continue;
        }
        if (byte == ';') {
            while (g_pScriptCursor < g_pScriptEnd && *g_pScriptCursor != '\r' &&
                   *g_pScriptCursor != '\n') {
                ++g_pScriptCursor;
            }
            continue;  // the line break, if any, is consumed above
        }
        if (is_digit(byte)) return read_number_token();
        if (byte == '{') return read_string_token();
        out_printf("Unexpected character '%c' at line %d in script file \"%s\"!\nAborting!\n",
                   byte, g_nScriptLine, g_pScriptName);
        return TOKEN_ERROR;
    }
}

std::int32_t get_token_number() {
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < g_nTokenLength; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(g_pTokenText[i] - '0');
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace talv
