/*
 * Turns a position or a value met by the script check into indented hint lines, returned as
 * strings; nothing here prints. character_hints takes a byte in the tokenizer's file, decodes it
 * as UTF-8, looks up a plain ASCII replacement and works out the column, one hint per character.
 * The tokenizer is only read. The one state carried between calls is the caller's ColumnCache,
 * which speeds up column counting and must stay with one loaded file because it holds a pointer
 * into its bytes.
 */
#include "edition/check/check_hints.h"

#include <cstdio>
#include <string_view>

#include "edition/run/failure_words.h"

namespace talv {

namespace {

constexpr std::size_t kMostCharactersNamed = 8;  // per text: enough to see the pattern

struct Character {
    std::uint32_t code;   // the U+ code; for a byte that is not UTF-8, the byte
    std::size_t length;   // bytes it takes
    bool valid;           // a whole, well-formed UTF-8 sequence
};

// Reads one character at `at`, which must lie before `end`. Whatever fails to decode comes back as
// its first byte with length 1, so a caller stepping by length moves on and tries again at the
// next byte.
Character decode(const std::uint8_t* at, const std::uint8_t* end) {
    const std::uint8_t lead = *at;
    if (lead < 0x80) return {lead, 1, true};
    // Zero marks a continuation byte (0x80 to 0xBF), which cannot begin a character.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || static_cast<std::size_t>(end - at) < length) {
        return {lead, 1, false};
    }
    // The mask keeps the lead byte's payload bits, and each later byte adds six. For E2 80 94 the
    // length is 3 and the mask 0x0F: 0x2, then 0x80, then 0x2014, the em dash.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return {lead, 1, false};
        code = (code << 6) | (at[i] & 0x3F);
    }
    return {code, length, true};
}

// clang-format off
struct NamedCharacter {
    std::uint32_t code;
    const char* name;     // for the invisible ones, shown in place of the character
    const char* stand_in; // the ASCII to write instead; null when there is none
    bool invisible;
};
constexpr NamedCharacter aNamedCharacters[] = {
    {0x0000, "a NUL byte",                 nullptr, true},
    {0x0009, "a tab",                      " ",     true},
    {0x00A0, "a no-break space",           " ",     true},
    {0x2002, "an en space",                " ",     true},
    {0x2003, "an em space",                " ",     true},
    {0x2009, "a thin space",               " ",     true},
    {0x200B, "a zero-width space",         "",      true},
    {0xFEFF, "a byte-order mark",          "",      true},
    {0x2014, "em dash",                    "--",    false},
    {0x2013, "en dash",                    "-",     false},
    {0x2212, "minus sign",                 "-",     false},
    {0x2018, "left single quote",          "'",     false},
    {0x2019, "right single quote",         "'",     false},
    {0x201C, "left double quote",          "\"",    false},
    {0x201D, "right double quote",         "\"",    false},
    {0x00AB, "left guillemet",             "\"",    false},
    {0x00BB, "right guillemet",            "\"",    false},
    {0x2026, "ellipsis",                   "...",   false},
};
// Latin-1 letters and their plain letters, from U+00C0: one character per code.
constexpr std::string_view kLatin1Letters =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
// clang-format on
static_assert(kLatin1Letters.size() == 0x100 - 0xC0);

const NamedCharacter* named(std::uint32_t code) {
    for (const NamedCharacter& entry : aNamedCharacters) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// An empty result means either that no replacement is known or that the replacement is nothing;
// the caller tells them apart by looking at the table entry.
std::string stand_in_of(std::uint32_t code) {
    if (const NamedCharacter* entry = named(code)) return entry->stand_in ? entry->stand_in : "";
    if (code == 0x00C6) return "AE";
    if (code == 0x00E6) return "ae";
    if (code == 0x00DF) return "ss";
    if (code == 0x0152) return "OE";
    if (code == 0x0153) return "oe";
    if (code >= 0x00C0 && code <= 0x00FF) {
        const char letter = kLatin1Letters[code - 0x00C0];
        if (letter != 'x' && letter != '/' && letter != 'T' && letter != 't' && letter != 'D' &&
            letter != 'd') {
            return std::string(1, letter);
        }
    }
    return {};
}

// The pattern must take exactly one unsigned value; a result longer than 63 characters would be
// cut.
std::string format(const char* pattern, std::uint32_t a) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, static_cast<unsigned>(a));
    return text;
}

// 1 for the first character of its line; characters, not bytes, as an editor counts them.
// From the tokenizer's line start (or, for a byte before it, its own), or on from the last
// column worked out when that lies on the same line before at.
std::size_t column_of(const ScriptTokenizer& t, const std::uint8_t* at, ColumnCache& columns) {
    const std::uint8_t* line = t.pLineStart;
    // The tokenizer may already be on a later line than the byte reported, so its line start is of
    // use only when it is not past `at`.
    if (line == nullptr || line > at) {
        line = at;
        while (line > t.pScriptStart && line[-1] != '\n' && line[-1] != '\r') --line;
    }
    const std::uint8_t* from = line;
    std::size_t column = 1;
    // A cached position before this line's start or after `at` is ignored, and the count begins
    // again at column 1.
    if (columns.at != nullptr && columns.at >= line && columns.at <= at) {
        from = columns.at;
        column = columns.column;
    }
    // Continuation bytes add nothing. With C3 A9 E2 80 94 before `at`, two of the five bytes
    // count, so the column is 3.
    for (const std::uint8_t* p = from; p < at; ++p) column += (*p & 0xC0) != 0x80 ? 1 : 0;
    columns = {at, column};
    return column;
}

std::string one_character_hint(const ScriptTokenizer& t, const std::uint8_t* at,
                               const Character& c, ColumnCache& columns) {
    std::string hint = "  hint: column " + std::to_string(column_of(t, at, columns)) + " holds ";
    if (!c.valid) {
        return hint + format("the byte 0x%02X", c.code) +
               ", which is not UTF-8 text: type the character again.\n";
    }
    const NamedCharacter* entry = named(c.code);
    if (entry != nullptr && entry->invisible) {
        hint += std::string(entry->name) + format(" (U+%04X)", c.code);
    } else {
        hint += "'" + std::string(reinterpret_cast<const char*>(at), c.length) + "'" +
                format(" (U+%04X", c.code);
        hint += entry != nullptr ? ", " + std::string(entry->name) + ")" : ")";
    }
    if (c.code == 0x0009) return hint + ": use spaces (outside braces a tab is an error).\n";
    if (c.code == 0x0000) return hint + ", which editors may not show: delete it.\n";
    const std::string stand_in = stand_in_of(c.code);
    if (entry != nullptr && entry->stand_in != nullptr && stand_in.empty()) {
        return hint + ": delete it.\n";
    }
    if (!stand_in.empty()) {
        return hint + ": write " + (stand_in == " " ? "a plain space" : "'" + stand_in + "'") +
               " instead.\n";
    }
    // An ASCII character that gets this far is readable by the font, so the trouble is where it
    // stands, not what it is.
    if (c.code < 0x80) {
        return hint + ": outside braces only spaces, numbers, {texts} and ; comments may stand.\n";
    }
    return hint + ": the game's font has only ASCII; write it in ASCII.\n";
}

}  // namespace

std::string byte_order_mark_hint(const std::uint8_t* start, std::size_t size) {
    std::string starts;
    // At most three bytes are shown, fewer for a shorter file. With size 0 `start` is never read
    // and may be null.
    for (std::size_t i = 0; i < size && i < 3; ++i) {
        starts += format(i == 0 ? "%02X" : " %02X", start[i]);
    }
    std::string hint =
        "  hint: a script must begin with the UTF-8 byte-order mark, the three bytes EF BB BF";
    if (size == 0) {
        hint += "; this file is empty.\n";
    } else if (size >= 2 && ((start[0] == 0xFF && start[1] == 0xFE) ||
                             (start[0] == 0xFE && start[1] == 0xFF))) {
        hint += "; this file begins with " + starts + ": it is saved as UTF-16.\n";
    } else {
        hint += "; this file begins with " + starts + ".\n";
    }
    return hint +
           "  hint: save it again as \"UTF-8 with BOM\" (Notepad: Save As, Encoding) or "
           "\"UTF-8-BOM\" (Notepad++: Encoding menu).\n";
}

std::string character_hints(const ScriptTokenizer& t, const std::uint8_t* at) {
    ColumnCache columns;
    return character_hints(t, at, columns);
}

std::string character_hints(const ScriptTokenizer& t, const std::uint8_t* at,
                            ColumnCache& columns) {
    // Past this test at least one byte can be read at `at`, as decode needs. A position at the
    // very end of the file gets no hint.
    if (at == nullptr || t.pScriptStart == nullptr || at < t.pScriptStart || at >= t.pScriptEnd) {
        return {};
    }
    const std::uint8_t* const text = t.pTokenText;
    const bool in_text = text != nullptr && at >= text && at < text + t.nTokenLength;
    // Outside the current text the one character is named even when it is plain ASCII, since there
    // its place can be the error.
    if (!in_text) return one_character_hint(t, at, decode(at, t.pScriptEnd), columns);

    std::string hints;
    std::size_t named_count = 0;
    const std::uint8_t* const end = text + t.nTokenLength;
    for (const std::uint8_t* p = at; p < end;) {
        const Character c = decode(p, end);
        if (c.code >= 0x80 || !c.valid) {
            // The ninth such character adds one closing line and ends the scan, so a text wholly
            // in another script yields nine lines at most.
            if (++named_count > kMostCharactersNamed) {
                hints += "  hint: and more characters that are not ASCII on this line.\n";
                break;
            }
            hints += one_character_hint(t, p, c, columns);
        }
        p += c.length;
    }
    return hints;
}

std::string open_failure_words(WinError code) {
    if (code == kErrorSuccess || code == kErrorFileNotFound || code == kErrorPathNotFound) return {};
    std::string words = "  (" + error_words(code) + ")\n";
    if (code == kErrorTooManyOpenFiles) {
        words += "  hint: the system's limit on open files was reached, so the file may well be "
                 "there: close other programs or raise the limit, then check again.\n";
    }
    return words;
}

std::string masked_number_warning(const ScriptTokenizer& t, const char* field, std::uint64_t value,
                                  std::uint32_t stored) {
    // The number is quoted as the script wrote it, cut by the token's length, not rebuilt from
    // `value`.
    const std::string number(reinterpret_cast<const char*>(t.pTokenText),
                             static_cast<std::size_t>(t.nTokenLength));
    // Picks the explanation by size: 300 fits in 32 bits, so the one-byte limit is named, and its
    // low 8 bits are 44. 4294967301 does not fit, and its low 32 bits are 5.
    const bool one_byte = value <= 0xFFFFFFFFu;
    std::string text = "Number too large (" + std::string(field) + " " + number + " is stored as " +
                       std::to_string(stored) + ") at line " + std::to_string(t.nScriptLine) +
                       " in file \"" + t.pScriptName + "\"!\n";
    text += one_byte ? "  hint: the field is one byte (0 to 255): the build keeps the number's low "
                       "8 bits without a word.\n"
                     : "  hint: numbers are read in 32 bits: the build keeps the low 32 bits "
                       "without a word.\n";
    return text;
}

}  // namespace talv
