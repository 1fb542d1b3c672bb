// Where the script tokenizer stands in the file it has loaded. The tokenizer's functions
// (patch/text/script_tokenizer.h) take it; a run holds one, and so may a check or a test.
#pragma once

#include <cstdint>

namespace talv {

class ScriptIssueSink;  // patch/text/script_issue_sink.h

struct ScriptTokenizer {
    const char* pScriptName = nullptr;  // path as opened, printed in every message
    std::int64_t nScriptLine = 0;       // 1 + line breaks consumed so far
    const std::uint8_t* pScriptCursor = nullptr;
    const std::uint8_t* pScriptEnd = nullptr;
    const std::uint8_t* pTokenText = nullptr;  // null when the token has no text
    std::int32_t nTokenLength = 0;
    const char* pTokenTooLong = nullptr;  // the loaded file's message for a line too long
    const std::uint8_t* pScriptStart = nullptr;  // first byte after the mark, for columns
    const std::uint8_t* pLineStart = nullptr;    // first byte of line nScriptLine
    // Null in a build, which stops at the first error. The input check sets it: each message
    // is then handed to it, and the compilers go on after an error where the format allows.
    ScriptIssueSink* pIssueSink = nullptr;
    // Set on a copy that looks ahead for the check: it prints nothing and stops at the first
    // error, as a build does.
    bool bQuiet = false;
};

}  // namespace talv
