// The hints for one character, the byte-order mark and a number cut to its field, held against
// the text they must print.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "edition/check/check_hints.h"

namespace talv {
namespace {

// Checks complete hint texts, so a change of wording, spacing or line end in the hints fails here.
// The tokenizer state is filled in by hand, with just the fields each test sets and no script
// compiled. Character hints run from a table, one test per row; the byte-order mark and the number
// cut to 32 bits have a test each. The tokenizer's pointers lead into local strings, which must
// outlive the call.
struct CharacterCase {
    const char* name;
    std::string line;    // the file's only line; the text is between its braces
    std::size_t at;      // the byte the message is about
    const char* hints;
};

// clang-format off
const CharacterCase aCharacterCases[] = {
    {"EmDash",        "{a\xE2\x80\x94" "b}",   2, "  hint: column 3 holds '\xE2\x80\x94' (U+2014, em dash): write '--' instead.\n"},
    {"EnDash",        "{1\xE2\x80\x93" "2}",   2, "  hint: column 3 holds '\xE2\x80\x93' (U+2013, en dash): write '-' instead.\n"},
    {"CurlyQuotes",   "{\xE2\x80\x9Cyes\xE2\x80\x9D}", 1,
     "  hint: column 2 holds '\xE2\x80\x9C' (U+201C, left double quote): write '\"' instead.\n"
     "  hint: column 6 holds '\xE2\x80\x9D' (U+201D, right double quote): write '\"' instead.\n"},
    {"Apostrophe",    "{it\xE2\x80\x99s}",     3, "  hint: column 4 holds '\xE2\x80\x99' (U+2019, right single quote): write ''' instead.\n"},
    {"EAcute",        "{caf\xC3\xA9}",         4, "  hint: column 5 holds '\xC3\xA9' (U+00E9): write 'e' instead.\n"},
    {"Ellipsis",      "{so\xE2\x80\xA6}",      3, "  hint: column 4 holds '\xE2\x80\xA6' (U+2026, ellipsis): write '...' instead.\n"},
    {"NoBreakSpace",  "{a\xC2\xA0" "b}",       2, "  hint: column 3 holds a no-break space (U+00A0): write a plain space instead.\n"},
    {"NoStandIn",     "{\xD0\xB6}",            1, "  hint: column 2 holds '\xD0\xB6' (U+0436): the game's font has only ASCII; write it in ASCII.\n"},
    {"NotUtf8",       "{a\xE9" "b}",           2, "  hint: column 3 holds the byte 0xE9, which is not UTF-8 text: type the character again.\n"},
    // Outside the braces: the one character the tokenizer stopped at.
    {"TabOutside",    "{a}\t1",                3, "  hint: column 4 holds a tab (U+0009): use spaces (outside braces a tab is an error).\n"},
    {"NulOutside",    std::string("{a} \0" "1", 6), 4, "  hint: column 5 holds a NUL byte (U+0000), which editors may not show: delete it.\n"},
    {"MinusOutside",  "{a} -1",                4, "  hint: column 5 holds '-' (U+002D): outside braces only spaces, numbers, {texts} and ; comments may stand.\n"},
    {"DashOutside",   "\xE2\x80\x94{a}",       0, "  hint: column 1 holds '\xE2\x80\x94' (U+2014, em dash): write '--' instead.\n"},
};
// clang-format on

class CharacterHint : public ::testing::TestWithParam<CharacterCase> {};

// Columns count characters, not bytes. In CurlyQuotes the closing quote starts at byte 7 of the
// line, but the opening quote's three bytes are one character, so it stands in column 6.
TEST_P(CharacterHint, NamesTheCharacterItsCodeItsColumnAndItsStandIn) {
    const CharacterCase& c = GetParam();
    // A second line in front, so the column counts from the line's own start.
    const std::string file = "{x}\n" + c.line;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    ScriptTokenizer t;
    t.pScriptStart = bytes;
    t.pScriptEnd = bytes + file.size();
    // Tells the two kinds of row apart. TabOutside has its brace at 2 and its place at 3, so it
    // lies outside; DashOutside has place 0, before the text opens. Such rows leave the token
    // fields at their defaults.
    const std::size_t close = c.line.find('}');
    if (c.at > 0 && c.at < close) {  // the message is about the current text
        // Skips the four bytes of the first line and the opening brace. For EmDash the closing
        // brace is at 6, which gives a length of 5: one byte for a, three for the dash, one for b.
        t.pTokenText = bytes + 5;
        t.nTokenLength = static_cast<std::int32_t>(close - 1);
    }
    // The place is one byte, yet the hints cover the whole current text: CurlyQuotes points at its
    // first quote and expects a line for both. The 4 is the length of the line put in front.
    EXPECT_EQ(character_hints(t, bytes + 4 + c.at), c.hints);
}

// Each row's name becomes the last part of its test's name, so names must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, CharacterHint, ::testing::ValuesIn(aCharacterCases),
                         [](const ::testing::TestParamInfo<CharacterCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ByteOrderMarkHint, SaysWhatTheFileBeginsWithInstead) {
    const std::string save = "  hint: save it again as \"UTF-8 with BOM\" (Notepad: Save As, Encoding) or "
                             "\"UTF-8-BOM\" (Notepad++: Encoding menu).\n";
    const std::string mark = "  hint: a script must begin with the UTF-8 byte-order mark, the three bytes EF BB BF";
    const std::uint8_t plain[] = {'{', 'A', '}'};
    // Four bytes go in but the hint shows three, FF FE 7B; the first two are the UTF-16
    // little-endian mark, which adds the remark about the encoding.
    const std::uint8_t utf16[] = {0xFF, 0xFE, '{', 0};
    EXPECT_EQ(byte_order_mark_hint(plain, 3), mark + "; this file begins with 7B 41 7D.\n" + save);
    EXPECT_EQ(byte_order_mark_hint(utf16, 4), mark + "; this file begins with FF FE 7B: it is saved as UTF-16.\n" + save);
    // Only the length makes the file empty: the pointer still leads to real bytes, and none of
    // them may appear in the hint.
    EXPECT_EQ(byte_order_mark_hint(plain, 0), mark + "; this file is empty.\n" + save);
}

TEST(MaskedNumberWarning, GivesTheFieldTheNumberAndWhatIsStored) {
    // This is 2^32 + 1, the smallest number above 32 bits whose low 32 bits are 1, so the number
    // and its stored value cannot be confused in the message.
    const std::string number = "4294967297";
    ScriptTokenizer t;
    t.pScriptName = "text/script_a1.txt";
    t.nScriptLine = 9;
    t.pTokenText = reinterpret_cast<const std::uint8_t*>(number.data());
    // The token is given by pointer and length, as it would be in the middle of a script, so its
    // end comes from this count.
    t.nTokenLength = static_cast<std::int32_t>(number.size());
    EXPECT_EQ(masked_number_warning(t, "number", 4294967297ull, 1),
              "Number too large (number 4294967297 is stored as 1) at line 9 in file \"text/script_a1.txt\"!\n"
              "  hint: numbers are read in 32 bits: the build keeps the low 32 bits without a word.\n");
}

}  // namespace
}  // namespace talv
