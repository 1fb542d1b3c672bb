/*
 * Checks the script tokenizer and its loader by writing small script files, loading them and
 * comparing tokens, line numbers and printed messages. A successful load_script_file fills a
 * ScriptBuffer and points run.tokenizer at it; get_token then advances that shared state, so the
 * load comes first and the buffer has to outlive the reads. The failure tests cover files that
 * cannot be opened, read, buffered or recognised as UTF-8, first through the loader and then
 * through four whole compilers. On POSIX systems a last test reads a string token longer than 2^31
 * bytes.
 */
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/script_tokenizer.h"
#include "patch/text/slideshow.h"
#include "patch/text/text_buffer.h"
#include "patch/text/weapon_strings.h"
#include "text_fixture.h"

namespace talv::test {
namespace {

// Relative, because the expected messages quote the path exactly as it was passed in. It resolves
// because the fixture makes its scratch folder, where write() puts the file, the current folder.
constexpr char kPath[] = "text/tokens.txt";

// One get_token result, copied out so that it can be compared after the script buffer is gone.
struct Token {
    int code;
    std::string text;
    std::int64_t line;
    // Comparing two vectors of tokens needs this; code, text and line must all agree.
    bool operator==(const Token&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints readable tokens instead of raw
// object bytes.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{" << t.code << ", \"" << t.text << "\", line " << t.line << "}";
}

// Adds a helper to the scratch-folder fixture that turns file content into the full token list.
// The tokenizer state is in run, which is fresh for each test but shared by the loads inside one
// test.
class Tokenizer : public TextTest {
protected:
    // Every token up to the first EOF or error, with the line it was read on.
    std::vector<Token> tokens_of(const std::string& content) {
        write(kPath, content);
        ScriptBuffer buffer;
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns a vector.
        EXPECT_TRUE(load_script_file(run.tokenizer, kPath, kDialogueFileMessages, buffer));
        std::vector<Token> tokens;
        // The bound keeps a tokenizer that never reaches its end from hanging the run; the list
        // would then hold 1000 tokens and fail the comparison.
        for (int guard = 0; guard < 1000; ++guard) {
            const int code = get_token(run.tokenizer);
            std::string text;
            // pTokenText is null at the end of the file, so the text stays empty there. Otherwise
            // the bytes are copied by length, because buffer is released when this function
            // returns.
            if (run.tokenizer.pTokenText != nullptr) {
                text.assign(reinterpret_cast<const char*>(run.tokenizer.pTokenText),
                            static_cast<std::size_t>(run.tokenizer.nTokenLength));
            }
            // nScriptLine is read straight after get_token, before a further call can move it. The
            // end-of-file or error token is recorded too, so the cases also pin the line where
            // reading stopped.
            tokens.push_back({code, text, run.tokenizer.nScriptLine});
            if (code == TOKEN_EOF || code == TOKEN_ERROR) break;
        }
        return tokens;
    }
};

TEST_F(Tokenizer, TokensAndLineNumbers) {
    struct Case {
        const char* name;
        std::string content;  // after the mark
        std::vector<Token> tokens;
        std::string output;
    };
    const Case cases[] = {
        {"only the mark", "", {{TOKEN_EOF, "", 1}}, ""},
        {"empty string", "{}", {{TOKEN_STRING, "", 1}, {TOKEN_EOF, "", 1}}, ""},
        {"blanks between tokens", "  {Hi there}  12 ",
         {{TOKEN_STRING, "Hi there", 1}, {TOKEN_NUMBER, "12", 1}, {TOKEN_EOF, "", 1}}, ""},
        {"braces and semicolons inside a string", "{a{b;c}",
         {{TOKEN_STRING, "a{b;c", 1}, {TOKEN_EOF, "", 1}}, ""},
        {"number then string without a blank", "7{x}",
         {{TOKEN_NUMBER, "7", 1}, {TOKEN_STRING, "x", 1}, {TOKEN_EOF, "", 1}}, ""},
        {"LF lines", "{a}\n1\n\n{b}\n",
         {{TOKEN_STRING, "a", 1}, {TOKEN_NUMBER, "1", 2}, {TOKEN_STRING, "b", 4},
          {TOKEN_EOF, "", 5}}, ""},
        {"CR LF lines", crlf("{a}\n1\n\n{b}\n"),
         {{TOKEN_STRING, "a", 1}, {TOKEN_NUMBER, "1", 2}, {TOKEN_STRING, "b", 4},
          {TOKEN_EOF, "", 5}}, ""},
        {"lone CR is one line", "{a}\r{b}", {{TOKEN_STRING, "a", 1}, {TOKEN_STRING, "b", 2},
                                             {TOKEN_EOF, "", 2}}, ""},
        {"LF CR counts two lines", "{a}\n\r{b}", {{TOKEN_STRING, "a", 1}, {TOKEN_STRING, "b", 3},
                                                  {TOKEN_EOF, "", 3}}, ""},
        {"comments", "; heading\n{a} ; trailing {not a string}\r\n;x\n5",
         {{TOKEN_STRING, "a", 2}, {TOKEN_NUMBER, "5", 4}, {TOKEN_EOF, "", 4}}, ""},
        {"comment on the last line without a break", "{a}\n; the end",
         {{TOKEN_STRING, "a", 1}, {TOKEN_EOF, "", 2}}, ""},
        {"brace line ends first", "\n{open\n}",
         {{TOKEN_ERROR, "", 2}},
         "String not terminated at line 2 in script file text/tokens.txt ... aborting!\n"},
        {"brace runs into the end", "{a}\n\n{open",
         {{TOKEN_STRING, "a", 1}, {TOKEN_ERROR, "", 3}},
         "String not terminated at line 3 in script file text/tokens.txt ... aborting!\n"},
        {"brace before CR", "{open\r}",
         {{TOKEN_ERROR, "", 1}},
         "String not terminated at line 1 in script file text/tokens.txt ... aborting!\n"},
        {"digits then a closing brace", "12}",
         {{TOKEN_NUMBER, "12", 1}, {TOKEN_ERROR, "", 1}},
         "Unexpected character '}' at line 1 in script file \"text/tokens.txt\"!\nAborting!\n"},
        {"tab", "\n\t{a}", {{TOKEN_ERROR, "", 2}},
         "Unexpected character '\t' at line 2 in script file \"text/tokens.txt\"!\nAborting!\n"},
        {"minus sign", "-5", {{TOKEN_ERROR, "", 1}},
         "Unexpected character '-' at line 1 in script file \"text/tokens.txt\"!\nAborting!\n"},
        {"letter", "1 x", {{TOKEN_NUMBER, "1", 1}, {TOKEN_ERROR, "", 1}},
         "Unexpected character 'x' at line 1 in script file \"text/tokens.txt\"!\nAborting!\n"},
        {"multibyte UTF-8 outside braces", "\xC3\xA9", {{TOKEN_ERROR, "", 1}},
         "Unexpected character '\xC3' at line 1 in script file \"text/tokens.txt\"!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // utf8() puts the mark in front, so the contents in the table are what the tokenizer sees
        // after the mark.
        EXPECT_EQ(tokens_of(utf8(c.content)), c.tokens);
        // Taking the output also empties the capture, so each case is compared with its own
        // messages only. An empty expected string means that nothing may be printed.
        EXPECT_EQ(take_output(), c.output);
    }
}

// Reading past the end is harmless to repeat: the second call gives TOKEN_EOF again, with no token
// text left over from the string before it.
TEST_F(Tokenizer, EndOfFileRepeats) {
    write(kPath, utf8("{a}"));
    ScriptBuffer buffer;
    ASSERT_TRUE(load_script_file(run.tokenizer, kPath, kDialogueFileMessages, buffer));
    EXPECT_EQ(get_token(run.tokenizer), TOKEN_STRING);
    EXPECT_EQ(get_token(run.tokenizer), TOKEN_EOF);
    EXPECT_EQ(get_token(run.tokenizer), TOKEN_EOF);
    EXPECT_EQ(run.tokenizer.pTokenText, nullptr);
}

// Number tokens can have any count of digits, and their value is taken modulo 2^32 and then read
// as signed. For example 4294967301 is 2^32 + 5 and gives 5, and leading zeros change nothing.
TEST_F(Tokenizer, NumberValues) {
    struct Case {
        const char* digits;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"63", 63},
        {"000000000000000000001", 1},             // twenty 0 digits, then 1
        {"4294967296", 0},                        // 2^32 wraps to 0
        {"4294967301", 5},                        // 2^32 + 5
        {"2147483648", -2147483647 - 1},          // 2^31 as a signed 32-bit value
        {"99999999999999999999", 0x630FFFFF},  // 10^20 - 1 mod 2^32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        write(kPath, utf8(c.digits));
        ScriptBuffer buffer;
        ASSERT_TRUE(load_script_file(run.tokenizer, kPath, kDialogueFileMessages, buffer));
        // get_token_number takes its value from the current token, so the number has to be read
        // first; ASSERT stops the test if that did not happen.
        ASSERT_EQ(get_token(run.tokenizer), TOKEN_NUMBER);
        EXPECT_EQ(get_token_number(run.tokenizer), c.value);
    }
}

TEST_F(Tokenizer, LoadingFailuresUseTheCompilersMessages) {
    struct Case {
        const char* name;
        // The loader is the same for every compiler; only this message set decides the wording of
        // a failure.
        const ScriptFileMessages* messages;
        const char* expected;
    };
    // Each compiler's messages, for a file that does not exist and one without the mark.
    const Case missing[] = {
        {"dialogue", &kDialogueFileMessages, "Unavble to open script file \"text/none.txt\"!\nAborting!\n"},
        {"weapon", &kWeaponFileMessages, "Unable to open weapon string file \"text/none.txt\"!\nAborting!\n"},
        {"slide show", &kSlideShowFileMessages, "Unavble to open SlideShow file \"text/none.txt\"!\nAborting!\n"},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        ScriptBuffer buffer;
        EXPECT_FALSE(load_script_file(run.tokenizer, "text/none.txt", *c.messages, buffer));
        EXPECT_EQ(take_output(), c.expected);
        // A refused load leaves the caller's buffer without storage.
        EXPECT_EQ(buffer.data(), nullptr);
    }
    const Case unmarked[] = {
        {"dialogue", &kDialogueFileMessages,
         "Script file \"text/plain.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
        {"weapon", &kWeaponFileMessages,
         "Script file \"text/plain.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
        {"slide show", &kSlideShowFileMessages,
         "SlideShow file \"text/plain.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
    };
    // Four ways to lack the mark: other text, an empty file, only its first two bytes, and a wrong
    // third byte. Their sizes of 3, 0, 2 and 6 bytes differ, so the size in the trace tells which
    // content failed.
    for (const std::string content : {"{a}", "", "\xEF\xBB", "\xEF\xBB\xBE{a}"}) {
        write("text/plain.txt", content);
        for (const Case& c : unmarked) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(content.size()) + " bytes");
            ScriptBuffer buffer;
            EXPECT_FALSE(load_script_file(run.tokenizer, "text/plain.txt", *c.messages, buffer));
            EXPECT_EQ(take_output(), c.expected);
            EXPECT_EQ(buffer.data(), nullptr);
            EXPECT_EQ(get_token(run.tokenizer), TOKEN_EOF);  // no state left pointing at freed bytes
        }
    }
}

TEST_F(Tokenizer, UnreadableFileUsesTheReadMessage) {
    // A folder opens like a file on some systems and reports a size of 2^63 - 1: refused
    // before any allocation (an allocator that aborts on huge sizes would crash here).
    std::filesystem::create_directories(m_dir.path() / "text/folder.txt");
    ScriptBuffer buffer;
    EXPECT_FALSE(load_script_file(run.tokenizer, "text/folder.txt", kWeaponFileMessages, buffer));
    const std::string text = take_output();
    // Windows refuses to open a folder at all; POSIX opens it and fails the read.
    EXPECT_TRUE(text == "Unable to read weapon string file \"text/folder.txt\"!\nAborting!\n" ||
                text == "Unable to open weapon string file \"text/folder.txt\"!\nAborting!\n")
        << text;
}

// The file exists and starts with the mark, so it would load normally; the failure has to come
// from the buffer, and it is reported with the same message as a failed read.
TEST_F(Tokenizer, BufferThatCannotBeHadUsesTheReadMessage) {
    write(kPath, utf8("{a}"));
    TextAllocationFailure failing;
    ScriptBuffer buffer;
    EXPECT_FALSE(load_script_file(run.tokenizer, kPath, kSlideShowFileMessages, buffer));
    EXPECT_EQ(take_output(), "Unavble to read SlideShow file \"text/tokens.txt\"!\nAborting!\n");
}

TEST_F(Tokenizer, FreeingTheBufferClearsTheState) {
    write(kPath, utf8("{a} {b}"));
    {
        // The inner scope ends the buffer's life while {b} is still unread. Without the reset, the
        // next get_token would go on reading released memory.
        ScriptBuffer buffer;
        ASSERT_TRUE(load_script_file(run.tokenizer, kPath, kDialogueFileMessages, buffer));
        ASSERT_EQ(get_token(run.tokenizer), TOKEN_STRING);
    }
    EXPECT_EQ(run.tokenizer.pScriptCursor, nullptr);
    EXPECT_EQ(get_token(run.tokenizer), TOKEN_EOF);
}


// Each compiler, driven whole, with its file missing, unreadable and without the mark.
TEST_F(Tokenizer, EachCompilerReportsItsLoadingFailures) {
    struct Compiler {
        const char* name;
        const char* path;
        // A plain function pointer, so the lambdas below may not capture anything.
        bool (*compile)(PatchRun&);
        const char* cannot_open;
        const char* cannot_read;
        const char* not_utf8;
    };
    // Static storage lets the captureless lambdas name this vector. All four compilers share it as
    // their output area.
    static std::vector<std::uint8_t> destination(0x20000);
    const Compiler compilers[] = {
        {"dialogue", "text/script_a1.txt",
         [](PatchRun& patch) {
             // Both pointers refer to the same vector, and the last value gives its full size.
             const WindowPtrs section{destination.data(), destination.data(), 0, destination.size()};
             return compile_script_file(patch, {0x1269A000, 0x100, 1, 6, "text/script_a1.txt", 1}, 0x1269A000, section);
         },
         "Unavble to open script file \"text/script_a1.txt\"!\nAborting!\n",
         "Unavble to read script file \"text/script_a1.txt\"!\nAborting!\n",
         "Script file \"text/script_a1.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
        {"weapon list", "text/weapon-strings-kelmorvin.txt",
         [](PatchRun& patch) { return read_weapon_str_file(patch, kWeaponStringsKelmorvin, destination); },
         "Unable to open weapon string file \"text/weapon-strings-kelmorvin.txt\"!\nAborting!\n",
         "Unable to read weapon string file \"text/weapon-strings-kelmorvin.txt\"!\nAborting!\n",
         "Script file \"text/weapon-strings-kelmorvin.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
        {"credits", "text/credits.txt", [](PatchRun& patch) { return read_credits_text(patch, destination); },
         "Unable to open weapon string file \"text/credits.txt\"!\nAborting!\n",
         "Unable to read weapon string file \"text/credits.txt\"!\nAborting!\n",
         "Script file \"text/credits.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
        {"slide show", "text/intro_s1.txt", [](PatchRun& patch) { return read_ipl_slideshow(patch, destination); },
         "Unavble to open SlideShow file \"text/intro_s1.txt\"!\nAborting!\n",
         "Unavble to read SlideShow file \"text/intro_s1.txt\"!\nAborting!\n",
         "SlideShow file \"text/intro_s1.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"},
    };
    // The order of the three states matters: the path must not exist for the first call, then it
    // is a file without the mark, and last a folder. Each row has its own path, so a folder left
    // by one row does not disturb the next.
    for (const Compiler& c : compilers) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.compile(run));
        EXPECT_EQ(take_output(), c.cannot_open);
        write(c.path, "{no mark}");
        EXPECT_FALSE(c.compile(run));
        EXPECT_EQ(take_output(), c.not_utf8);
        // A folder in the file's place cannot be read (Windows will not even open it).
        std::filesystem::remove(m_dir.path() / c.path);
        // The file has to be removed first, since a folder cannot be created over an existing
        // file.
        std::filesystem::create_directory(m_dir.path() / c.path);
        EXPECT_FALSE(c.compile(run));
        const std::string text = take_output();
        EXPECT_TRUE(text == c.cannot_read || text == c.cannot_open) << text;
    }
    // run is shared by all twelve failed calls, so this shows that none of them counted a text
    // group.
    EXPECT_EQ(run.nTextStringGroups, 0);
}

#if !defined(_WIN32)
// A token of 2^31 bytes or more does not fit run.tokenizer.nTokenLength: each file refuses it with its
// message for a line too long instead of keeping its length modulo 2^32. The line is a hole
// in a sparse file, so it costs memory while loaded but no disk.
class TokenizerPosix : public Tokenizer {};

TEST_F(TokenizerPosix, ATokenOf2GiBIsRefusedWithTheFilesLineMessage) {
    const std::filesystem::path path = m_dir.path() / kPath;
    write(kPath, "\xEF\xBB\xBF;\n {");
    // Growing the file adds 2^31 zero bytes right after the opening brace, and they belong to the
    // string.
    std::filesystem::resize_file(path, 7 + (1ull << 31));
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is loaded. Eight digits before the closing brace make the token 2^31 + 8 bytes
    // long, more than a signed 32-bit length can hold.
    std::ofstream(path, std::ios::binary | std::ios::app) << "12345678}";
    struct Case {
        const ScriptFileMessages* messages;
        const char* output;
    };
    const Case cases[] = {
        // (the dialogue script's, which the slide shows share, is in the end-to-end suite)
        {&kWeaponFileMessages,
         "Weapon description too long (18 char max) at line 2 in file \"text/tokens.txt\"!\nAborting!\n"},
        {&kCreditsFileMessages,
         "Credits text line too long (40 char max) at line 2 in file \"text/tokens.txt\"!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the 2 GiB of one case are released before the next case
        // loads the file again.
        ScriptBuffer buffer;
        ASSERT_TRUE(load_script_file(run.tokenizer, kPath, *c.messages, buffer)) << take_output();
        // Loading succeeds and the refusal comes only here, yet the wording still follows the
        // message set that was given to load_script_file.
        EXPECT_EQ(get_token(run.tokenizer), TOKEN_ERROR);
        EXPECT_EQ(take_output(), c.output);
    }
}
#endif

}  // namespace
}  // namespace talv::test
