// The shared checks of the text compilers: a ranged number and the message-body reader.
#include <optional>
#include <string>

#include "patch/text/message_lines.h"
#include "patch/text/script_errors.h"
#include "patch/text/script_tokenizer.h"
#include "text_fixture.h"

namespace talv::test {
namespace {

constexpr char kPath[] = "text/checks.txt";
// The formats take the line number first and the path second; swapping %d and %s would not match
// the arguments next_number_in passes.
constexpr char kMissing[] = "missing at line %d in file \"%s\"\n";
constexpr char kOutside[] = "outside at line %d in file \"%s\"\n";

class ScriptChecks : public TextTest {
protected:
    void load(const std::string& content) {
        write(kPath, utf8(content));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(load_script_file(run.tokenizer, kPath, kDialogueFileMessages, m_buffer));
    }
    // The buffer is a member so that it is still there when the test reads tokens after load() has
    // returned.
    ScriptBuffer m_buffer;
};

TEST_F(ScriptChecks, NumberInRangeTakesBothEndsAndNamesTheLineOfWhatItRefuses) {
    struct Case {
        const char* script;
        std::optional<std::int32_t> value;
        std::string output;
    };
    const std::string in = " in file \"" + std::string(kPath) + "\"\n";
    // Both ends of 1 to 63 are accepted, and the neighbours 0 and 64 are refused. Leading newlines
    // show that the report names the token's own line.
    const Case aCases[] = {
        {"1", 1, ""},
        {"63", 63, ""},
        {"\n0", std::nullopt, "outside at line 2" + in},
        {"64", std::nullopt, "outside at line 1" + in},
        {"\n\n{x}", std::nullopt, "missing at line 3" + in},
        {"", std::nullopt, "missing at line 1" + in},  // the end of the file is no number either
        {"{x", std::nullopt,  // the tokenizer's own message alone
         "String not terminated at line 1 in script file text/checks.txt ... aborting!\n"},
    };
    for (const Case& c : aCases) {
        load(c.script);
        EXPECT_EQ(next_number_in(run.tokenizer, 1, 63, kMissing, kOutside), c.value) << c.script;
        EXPECT_EQ(take_output(), c.output) << c.script;
    }
}

TEST_F(ScriptChecks, MessageBodyPartsAndTheWarningForALongLine) {
    const std::string line33(33, 'x');
    // The 32-character line sits exactly at the limit and passes quietly. The 0 comes back as a
    // plain number, so the reader leaves it to its caller to decide what ends a message.
    load("{" + std::string(32, 'y') + "} 0 {" + line33 + "}");
    EXPECT_EQ(next_message_part(run.tokenizer), MessagePart::kLine);
    EXPECT_EQ(next_message_part(run.tokenizer), MessagePart::kNumber);
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(next_message_part(run.tokenizer), MessagePart::kLine);
    EXPECT_EQ(take_output(), "Message string too long (max 32) at line line 1 in file \"text/checks.txt\"!\nAborting!\n"
                             "33 long \"" + line33 + "\"\n");
    // The script stops without a closing number, so the end of the file counts as a failure here.
    EXPECT_EQ(next_message_part(run.tokenizer), MessagePart::kFailed);
    EXPECT_EQ(take_output(),
              "Unexpected EOF in the middle of message text at line 1 in file \"text/checks.txt\"!\nAborting!\n");
}

}  // namespace
}  // namespace talv::test
