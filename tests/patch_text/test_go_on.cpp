// The tokenizer in the check's go-on mode: every error moves the cursor on, so no compile can
// spin in place; a run of errors counted in one tally is counted as one by one; a text too long
// for its length field is passed over whole.
#include <cstdint>
#include <string>
#include <vector>

#include "patch/text/script_errors.h"
#include "patch/text/script_tokenizer.h"
#include "text_fixture.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace talv::test {
namespace {

constexpr char kPath[] = "text/go_on.txt";

// Counts what it hears; tallies from the first issue on when asked to.
class CountingSink : public ScriptIssueSink {
public:
    explicit CountingSink(bool tallies) : m_tallies(tallies) {}
    void issue(const ScriptTokenizer&, ScriptIssue, const std::uint8_t*) override { ++issues; }
    void masked_number(const ScriptTokenizer&, const char*, std::uint64_t, std::uint32_t) override {
        ++masked;
    }
    bool wants_text() const override { return !m_tallies; }
    bool tallies_only() const override { return m_tallies; }
    void tally(const ScriptTokenizer&, ScriptIssue, std::uint64_t count) override {
        issues += count;
    }

    std::uint64_t issues = 0;
    std::uint64_t masked = 0;

private:
    bool m_tallies;
};

struct Read {
    std::vector<int> tokens;
    std::uint64_t issues = 0;
    std::string output;
};

// clang-format off
const std::string aHostile[] = {
    "{", "{{{{", "{x\n{y\r\n{z", std::string(5, '\0'), "}}}}", "\t\t\n\t", "\xFF\xFE\xFF",
    "\xE2\x80\x94\xE2\x80\x94", "\xE2\x80", "99999999999999 {a}}{b", ";c\n{", "{a} 1 x 2 {",
    "\x80\x80{ok}\xC3", "- + * 1 {t}\t;x",
};
// clang-format on

class GoOn : public TextTest {
protected:
    // Every token of content read with a sink, up to the end; fails the test when a call
    // returns without moving the cursor or the tokens outnumber the bytes.
    Read read_all(const std::string& content, bool tallies) {
        write(kPath, utf8(content));
        CountingSink sink(tallies);
        run.tokenizer.pIssueSink = &sink;
        ScriptBuffer buffer;
        Read read;
        EXPECT_TRUE(load_script_file(run.tokenizer, kPath, kDialogueFileMessages, buffer));
        for (std::size_t calls = 0; calls <= content.size() + 1; ++calls) {
            const std::uint8_t* const before = run.tokenizer.pScriptCursor;
            const int token = get_token(run.tokenizer);
            read.tokens.push_back(token);
            if (token == TOKEN_EOF) break;
            EXPECT_GT(run.tokenizer.pScriptCursor, before) << "token " << token;
            if (run.tokenizer.pScriptCursor <= before) break;
        }
        EXPECT_EQ(read.tokens.back(), TOKEN_EOF);
        run.tokenizer.pIssueSink = nullptr;
        read.issues = sink.issues;
        read.output = take_output();
        return read;
    }
};

TEST_F(GoOn, EveryTokenAndEveryErrorMovesTheCursorOn) {
    for (const std::string& content : aHostile) {
        SCOPED_TRACE(content);
        const Read read = read_all(content, false);
        EXPECT_GT(read.issues, 0u);
    }
}

TEST_F(GoOn, ATallyCountsWhatOneErrorAtATimeCounts) {
    for (const std::string& content : aHostile) {
        SCOPED_TRACE(content);
        const Read one_by_one = read_all(content, false);
        const Read tallied = read_all(content, true);
        EXPECT_EQ(tallied.tokens, one_by_one.tokens);
        EXPECT_EQ(tallied.issues, one_by_one.issues);
        // A sink that keeps no texts has none printed.
        EXPECT_EQ(tallied.output, "");
    }
    // Characters, not bytes: an em dash is one error, a stray continuation byte one each.
    EXPECT_EQ(read_all("\xE2\x80\x94 \x80\x80", true).issues, 3u);
}

#if !defined(_WIN32)
// A text of 2^31 bytes (of zeros: no line break, no brace), more than its length field holds,
// in memory that costs nothing until written: the tokenizer refuses it with the loaded file's message and, going on, is past it.
TEST_F(GoOn, ATextTooLongForItsLengthIsRefusedAndPassedOver) {
    const std::size_t size = (std::size_t{1} << 31) + 3;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(memory);
    bytes[0] = '{';
    bytes[size - 2] = '}';
    bytes[size - 1] = '7';

    CountingSink sink(false);
    ScriptTokenizer& t = run.tokenizer;
    t.pScriptName = kPath;
    t.nScriptLine = 1;
    t.pTokenTooLong = kDialogueFileMessages.too_long;
    t.pScriptStart = t.pLineStart = t.pScriptCursor = bytes;
    t.pScriptEnd = bytes + size;
    t.pIssueSink = &sink;
    EXPECT_EQ(get_token(t), TOKEN_ERROR);
    EXPECT_EQ(t.pScriptCursor, bytes + size - 1);
    EXPECT_EQ(get_token(t), TOKEN_NUMBER);
    EXPECT_EQ(get_token(t), TOKEN_EOF);
    EXPECT_EQ(sink.issues, 1u);
    EXPECT_EQ(take_output(),
              "Message string too long (max 32) at line line 1 in file \"text/go_on.txt\"!\nAborting!\n");
    t = ScriptTokenizer{};
    ::munmap(memory, size);
}
#endif

}  // namespace
}  // namespace talv::test
