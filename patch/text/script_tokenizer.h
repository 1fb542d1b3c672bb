// The lexical layer every text compiler shares: loading a script file (UTF-8 with the
// byte-order mark) and cutting it into tokens. A ScriptTokenizer holds where it stands, one file
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "patch/tokenizer_state.h"

namespace talv {

inline constexpr int TOKEN_EOF = 1;
inline constexpr int TOKEN_STRING = 2;  // text between '{' and '}', braces excluded
inline constexpr int TOKEN_NUMBER = 3;  // a run of decimal digits
inline constexpr int TOKEN_ERROR = -1;  // the tokenizer has printed its message

// Each compiler's loading messages, which take the path as their only "%s", and its message
// for a line too long, which takes the line ("%d") and the path ("%s"): the tokenizer prints
// it for a token of 2^31 bytes or more, whose length nTokenLength cannot hold.
struct ScriptFileMessages {
    const char* cannot_open;
    const char* cannot_read;  // also when no buffer can be had
    const char* not_utf8;
    const char* too_long;
};

inline constexpr ScriptFileMessages kDialogueFileMessages = {
    "Unavble to open script file \"%s\"!\nAborting!\n",
    "Unavble to read script file \"%s\"!\nAborting!\n",
    "Script file \"%s\" does not appear to be saved in UTF-8 format!\nAborting!\n",
    "Message string too long (max 32) at line line %lld in file \"%s\"!\nAborting!\n",
};
inline constexpr ScriptFileMessages kWeaponFileMessages = {
    "Unable to open weapon string file \"%s\"!\nAborting!\n",
    "Unable to read weapon string file \"%s\"!\nAborting!\n",
    "Script file \"%s\" does not appear to be saved in UTF-8 format!\nAborting!\n",
    "Weapon description too long (18 char max) at line %lld in file \"%s\"!\nAborting!\n",
};
// The credits compiler loads with the weapon list's messages; only its line limit differs.
inline constexpr ScriptFileMessages kCreditsFileMessages = {
    kWeaponFileMessages.cannot_open,
    kWeaponFileMessages.cannot_read,
    kWeaponFileMessages.not_utf8,
    "Credits text line too long (40 char max) at line %lld in file \"%s\"!\nAborting!\n",
};
inline constexpr ScriptFileMessages kSlideShowFileMessages = {
    "Unavble to open SlideShow file \"%s\"!\nAborting!\n",
    "Unavble to read SlideShow file \"%s\"!\nAborting!\n",
    "SlideShow file \"%s\" does not appear to be saved in UTF-8 format!\nAborting!\n",
    "Message string too long (max 32) at line line %lld in file \"%s\"!\nAborting!\n",
};

// The whole file, owned by the compiler that loaded it. Freeing it (destruction, reset, or
// the next load into it) also clears the state of the tokenizer it was loaded for when that
// state points into it, so no cursor outlives its bytes.
class ScriptBuffer {
public:
    ScriptBuffer() = default;
    ~ScriptBuffer();
    ScriptBuffer(const ScriptBuffer&) = delete;
    ScriptBuffer& operator=(const ScriptBuffer&) = delete;

    void reset();
    const std::uint8_t* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    friend bool load_script_file(ScriptTokenizer& tokenizer, const char* path,
                                 const ScriptFileMessages& messages, ScriptBuffer& buffer);
    std::unique_ptr<std::uint8_t[]> m_bytes;
    ScriptTokenizer* m_tokenizer = nullptr;  // the one loaded for, which may point into m_bytes
    std::size_t m_size = 0;
};

// Loads path into buffer and sets up tokenizer for it (cursor after the mark, line 1). On
// failure prints the matching message of messages, leaves buffer empty and returns false.
// path must outlive the use of the tokenizer (it is kept in pScriptName), and the tokenizer
// must outlive the buffer.
[[nodiscard]] bool load_script_file(ScriptTokenizer& tokenizer, const char* path,
                                    const ScriptFileMessages& messages, ScriptBuffer& buffer);

// The next token's code; sets pTokenText and nTokenLength for it.
[[nodiscard]] int get_token(ScriptTokenizer& tokenizer);

// Value of the current TOKEN_NUMBER, 32-bit arithmetic wrapping modulo 2^32.
[[nodiscard]] std::int32_t get_token_number(const ScriptTokenizer& tokenizer);

}  // namespace talv
