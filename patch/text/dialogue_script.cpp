#include "dialogue_script.h"

#include <optional>

#include "common/byte_order.h"
#include "common/output.h"
#include "level_dialogue.h"
#include "message_lines.h"
#include "script_errors.h"
#include "script_tokenizer.h"

namespace talv {

namespace {

// Covers the space behind the last message, so nothing of the previous contents stays there.
constexpr std::uint8_t kFiller = 0x4A;

// Writes into the row's table and space only, and only where the window reaches; past the
// space the cursors keep counting but nothing is stored.
class DialogueWriter {
public:
    // The data starts right behind the table, and the members must stay declared in the order
    // these initialisers read them. Row 0 of aLevelScriptLocations has its table at 0xCB0C0, 7
    // messages and 308 bytes, so the table ends at 0xCB0C0 + 28 = 0xCB0DC and the space at
    // 0xCB210.
    DialogueWriter(const DialogueScriptRow& row, const WindowPtrs& section)
        : m_section(section),
          m_table(row.table_address),
          m_table_end(std::uint64_t{row.table_address} + 4ull * row.message_count),
          m_data_start(m_table_end),
          m_data(m_table_end),
          m_data_end(m_table_end + row.space) {}

    // Must run before the message's first put_data, because it stores where the data cursor stands
    // now. The first pointer of row 0 is 0xCB0DC, stored as DC B0 0C 00. A message beyond the
    // row's count gets no pointer, but its data still counts.
    void put_pointer() {
        if (m_table < m_table_end) {
            std::uint8_t address[4];
            put_le32(address, static_cast<std::uint32_t>(m_data));
            for (int i = 0; i < 4; ++i) store(m_table + i, address[i]);
        }
        m_table += 4;
    }
    void put_data(std::uint8_t byte) {
        if (m_data < m_data_end) store(m_data, byte);
        ++m_data;
    }
    void fill_rest() {
        for (std::uint64_t at = m_data; at < m_data_end; ++at) store(at, kFiller);
    }
    // Can exceed the row's space, which is how finish_script notices an overlong script and can
    // print the length it needs.
    std::uint64_t used() const { return m_data - m_data_start; }

private:
    // The 64-bit address is tested before the cast, since one above 0xFFFFFFFF would otherwise
    // wrap to a low address.
    void store(std::uint64_t at, std::uint8_t byte) {
        if (at <= 0xFFFFFFFFu && m_section.contains(static_cast<std::uint32_t>(at), 1)) {
            *m_section.hack(static_cast<std::uint32_t>(at)) = byte;
        }
    }

    const WindowPtrs& m_section;
    std::uint64_t m_table;
    std::uint64_t m_table_end;
    std::uint64_t m_data_start;
    std::uint64_t m_data;
    std::uint64_t m_data_end;
};

// Both must hold before the script is read: the row belongs to this section, and its table and
// space lie inside the window.
[[nodiscard]] bool check_script_area(const DialogueScriptRow& row, std::uint32_t iso_offset,
                       const WindowPtrs& section) {
    if (row.section != iso_offset) {
        out_printf("Mismatch between aLevel12x12FontCode[] & aLevelScriptLocations[]!\nAborting!\n");
        return false;  // before the file is loaded: the check sees a failed compile
    }
    const std::uint64_t area = 4ull * row.message_count + row.space;
    if (area > 0xFFFFFFFFull || !section.contains(row.table_address, static_cast<std::size_t>(area))) {
        out_printf("Script area of file \"%s\" lies outside its window!\nAborting!\n",
                   row.script_file);
        return false;
    }
    return true;
}

// A message starts a line: the person's name, then the four numbers of its header.
[[nodiscard]] bool starts_dialogue_message(ScriptTokenizer& peek, const std::uint8_t* failed) {
    const std::int64_t line = peek.nScriptLine;
    if (get_token(peek) != TOKEN_STRING || peek.nScriptLine != line || peek.pTokenText <= failed) {
        return false;
    }
    for (int field = 0; field < 4; ++field) {
        if (get_token(peek) != TOKEN_NUMBER) return false;
    }
    return true;
}

// The four numbers after the person's name; with the ham option the last one chains each
// message to the next (the last one to 0) whatever the script says.
[[nodiscard]] bool read_message_header(PatchRun& run, DialogueWriter& out, std::uint32_t message,
                         std::uint32_t message_count) {
    ScriptTokenizer& tokenizer = run.tokenizer;
    static constexpr const char* aHeaderFields[4] = {
        "face icon", "adpcm speech", "delay at end-of-message", "next message to display"};
    static constexpr const char* aHeaderMessages[4] = {
        "Expected a number (face icon) at line %lld in file \"%s\"!\nAborting!\n",
        "Expected a number (adpcm speech) at line %lld in file \"%s\"!\nAborting!\n",
        "Expected a number (delay at end-of-message) at line %lld in file \"%s\"!\nAborting!\n",
        "Expected a number (next message to display) at line %lld in file \"%s\"!\nAborting!\n",
    };
    for (int field = 0; field < 4; ++field) {
        const int token = get_token(tokenizer);
        if (token == TOKEN_ERROR) return false;
        if (token != TOKEN_NUMBER) return script_error(tokenizer, aHeaderMessages[field]);
        const auto number = static_cast<std::uint32_t>(get_token_number(tokenizer));
        auto value = static_cast<std::uint8_t>(number);
        if (field == 3 && run.options.bHam) {
            value = message + 1 == message_count ? 0 : static_cast<std::uint8_t>(message + 1);
        } else if (number > 0xFF && tokenizer.pIssueSink != nullptr) {
            tokenizer.pIssueSink->masked_number(tokenizer, aHeaderFields[field], number, value);
        }
        out.put_data(value);
    }
    return true;
}

// One line of text, copied as it stands (7-bit ASCII only), then its end-of-line delay.
[[nodiscard]] bool read_message_line(ScriptTokenizer& tokenizer, DialogueWriter& out) {
    bool reported = false;  // a compile that goes on reports a line once
    for (std::int32_t i = 0; i < tokenizer.nTokenLength; ++i) {
        if (tokenizer.pTokenText[i] >= 0x80 && !reported) {
            if (!script_error_goes_on(tokenizer, "Found Shift-JIS instead of ASCII at line %lld in file \"%s\"!\nAborting!\n",
                                      tokenizer.pTokenText + i)) {
                return false;
            }
            reported = true;
        }
        out.put_data(tokenizer.pTokenText[i]);
    }
    const std::optional<std::int32_t> delay =
        next_number_in(tokenizer, 1, kDialogueMaxEolDelay, "EOL delay (1-63) missing at line %lld in file \"%s\"!\nAborting!\n",
                       "EOL delay (1-63) invalid number at line %lld in file \"%s\"!\nAborting!\n");
    if (!delay) return false;
    out.put_data(static_cast<std::uint8_t>(256 - *delay));
    return true;
}

// Text lines up to the 0 that ends the message.
[[nodiscard]] bool read_message_text(ScriptTokenizer& tokenizer, DialogueWriter& out) {
    for (;;) {
        switch (next_message_part(tokenizer)) {
        case MessagePart::kFailed: return false;
        case MessagePart::kLine:
            if (!read_message_line(tokenizer, out)) return false;
            break;
        case MessagePart::kNumber:
            // The number is already the current token, so it is tested without another get_token.
            // The loop also accepts the 0 as the first part, which gives a message without text.
            if (get_token_number(tokenizer) != 0) {
                return script_error(tokenizer, "Expected a '0' at end of message at line %lld in file \"%s\"!\nAborting!\n");
            }
            out.put_data(0);
            return true;
        }
    }
}

// One message, its first token (the person's name) already read.
[[nodiscard]] bool read_message(PatchRun& run, int token, DialogueWriter& out, std::uint32_t message,
                  std::uint32_t message_count) {
    ScriptTokenizer& tokenizer = run.tokenizer;
    if (token != TOKEN_STRING) {
        return script_error(tokenizer, "Expected a string (person's name) at line %lld in file \"%s\"!\nAborting!\n");
    }
    // The pointer is taken first so that it leads to the 0 byte put next. A message with the
    // single line "OK" and delay 3 then takes 1 + 4 + 2 + 1 + 1 = 9 bytes: the 0, the header, the
    // text, 0xFD and the closing 0.
    out.put_pointer();
    out.put_data(0);  // the name is for the script's writer only
    return read_message_header(run, out, message, message_count) &&
           read_message_text(tokenizer, out);
}

// The script is whole: the count and the space must be the row's before the filler goes in.
[[nodiscard]] bool finish_script(PatchRun& run, DialogueWriter& out, const DialogueScriptRow& row,
                   std::uint32_t messages) {
    const char* const script_name = run.tokenizer.pScriptName;
    if (messages != row.message_count) {
        if (prints_issues(run.tokenizer)) {
            out_printf("Found %d messages in file \"%s\" (expected %d)!\nAborting!\n",
                       static_cast<int>(messages), script_name, static_cast<int>(row.message_count));
        }
        note_issue(run.tokenizer, ScriptIssue::kError);
        return false;
    }
    if (out.used() > row.space) {
        if (prints_issues(run.tokenizer)) {
            out_printf("Text too long in file \"%s\"!\nGot space for %d bytes, using %d bytes!\nAborting!\n",
                       script_name, static_cast<int>(row.space), static_cast<int>(out.used()));
        }
        note_issue(run.tokenizer, ScriptIssue::kError);
        return false;
    }
    if (row.verbose) {
        out_printf("Processing \"%s\" ... space for %4d bytes, using %4d bytes.\n", script_name,
                   static_cast<int>(row.space), static_cast<int>(out.used()));
    }
    out.fill_rest();
    ++run.nTextStringGroups;
    return true;
}

}  // namespace

bool compile_script_file(PatchRun& run, const DialogueScriptRow& row, std::uint32_t iso_offset,
                         const WindowPtrs& section) {
    if (!check_script_area(row, iso_offset, section)) return false;
    ScriptTokenizer& tokenizer = run.tokenizer;
    ScriptBuffer buffer;
    if (!load_script_file(tokenizer, row.script_file, kDialogueFileMessages, buffer)) return false;

    DialogueWriter out(row, section);
    std::uint32_t messages = 0;
    for (int token = get_token(tokenizer); token != TOKEN_EOF; token = get_token(tokenizer)) {
        const std::uint8_t* const unit = token == TOKEN_ERROR ? tokenizer.pScriptCursor : tokenizer.pTokenText;
        const bool read = token != TOKEN_ERROR && read_message(run, token, out, messages, row.message_count);
        // A message that began with its name counts, read or not, so the count stays the script's.
        if (token == TOKEN_STRING) ++messages;
        if (!read && !resync_at_unit(tokenizer, unit, starts_dialogue_message)) return false;
    }
    return finish_script(run, out, row, messages);
}

bool read_script_file(PatchRun& run, int row, std::uint32_t iso_offset, const WindowPtrs& section) {
    // row must already be in range, which patch_level_dialogue ensures through level_dialogue_key.
    const ScriptLocation& location = aLevelScriptLocations[row];
    return compile_script_file(run, {location.section, location.table_address, location.message_count,
                                location.space, location.script_file, location.verbose},
                               iso_offset, section);
}

}  // namespace talv
