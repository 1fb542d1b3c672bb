// Where the script tokenizer stands in the file it has loaded. The tokenizer's functions
// (patch/text/script_tokenizer.h) take it; a run holds one, and so may a check or a test.
#pragma once

#include <cstdint>

namespace talv {

struct ScriptTokenizer {
    const char* pScriptName = nullptr;  // path as opened, printed in every message
    std::int64_t nScriptLine = 0;       // 1 + line breaks consumed so far
    const std::uint8_t* pScriptCursor = nullptr;
    const std::uint8_t* pScriptEnd = nullptr;
    const std::uint8_t* pTokenText = nullptr;  // null when the token has no text
    std::int32_t nTokenLength = 0;
    const char* pTokenTooLong = nullptr;  // the loaded file's message for a line too long
};

}  // namespace talv
