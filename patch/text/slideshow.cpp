/*
 * Compiles slide-show scripts into one memory image: a script table whose entries point at lists
 * of message pointers, which in turn point at the message data. setup_buffer allocates the image
 * and sets one cursor for each part; read_slideshow_file then adds a script at those cursors, so
 * scripts compiled in turn follow each other in the same buffer. SlideShowScript writes one
 * message at a time and moves the cursors on. read_intro_slideshow and read_ipl_slideshow copy the
 * image out only once their scripts have all compiled.
 */
#include "slideshow.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/byte_order.h"
#include "common/output.h"
#include "message_lines.h"
#include "patch/driver/handler_checks.h"
#include "patch/handlers.h"
#include "script_errors.h"
#include "script_text.h"
#include "script_tokenizer.h"
#include "text_buffer.h"

namespace talv {

namespace {

constexpr std::uint8_t kClear = 1;

// Where the three parts of a buffer lie, as offsets from its first byte.
struct SlideShowLayout {
    std::size_t size;
    std::uint32_t base;
    std::size_t table, table_end;        // script table
    std::size_t pointers, pointers_end;  // message pointer table, closing 0 included
    std::size_t data;                    // message data, to the end of the buffer
};

// clang-format off
//                                        size                 base                table end   pointers end    data
constexpr SlideShowLayout kIntroLayout = {kIntroSlideShowSize, kIntroSlideShowRam, 0x00, 0x40,  0x40, 0x2000, 0x2000};
// The table, a single entry at 0x3C, follows the pointers here. Data from 0x40 on leaves 512 - 64
// = 448 bytes for messages.
constexpr SlideShowLayout kIplLayout   = {kIplSlideShowSize,   kIplSlideShowRam,   0x3C, 0x40,  0x00, 0x3C,   0x40};
// clang-format on
static_assert((kIntroLayout.pointers_end - kIntroLayout.pointers) / 4 - 1 == kIntroSlideShowMessages);
static_assert((kIplLayout.pointers_end - kIplLayout.pointers) / 4 - 1 == kIplSlideShowMessages);
static_assert(kIntroLayout.data == kIntroSlideShowDataAt && kIplLayout.data == kIplSlideShowDataAt);

// Stored pointers are RAM addresses, not places in this buffer: the IPL's first message, at offset
// 0x40, gets 0xB000 + 0x40 = 0xB040.
std::uint32_t ram_address(const SlideShowImage& image, const std::uint8_t* at) {
    return image.nSlideShowBase + static_cast<std::uint32_t>(at - image.pSlideShowBuffer);
}

}  // namespace

// Only pSlideShowBytes owns memory; the other pointers lead into it, so they are cleared along
// with it.
void release_slideshow_buffer(SlideShowImage& image) {
    image.pSlideShowBytes.reset();
    image.pSlideShowBuffer = nullptr;
    image.pSlideShowEnd = image.pSlideShowTable = image.pSlideShowTableEnd = nullptr;
    image.pSlideShowPointers = image.pSlideShowPointersEnd = image.pSlideShowData = nullptr;
    image.nSlideShowBase = 0;
}

namespace {

[[nodiscard]] bool setup_buffer(SlideShowImage& image, const SlideShowLayout& layout) {
    release_slideshow_buffer(image);
    // Zeroed because unfilled table entries are copied out too: the ten intro scripts fill 10 of
    // 16.
    image.pSlideShowBytes = allocate_text_buffer(layout.size, true);
    if (!image.pSlideShowBytes) {
        out_printf("Could not allocate g_pSlideShowBuffer!\nAborting!\n");
        return false;
    }
    std::uint8_t* const buffer = image.pSlideShowBytes.get();
    image.pSlideShowBuffer = buffer;
    image.pSlideShowEnd = buffer + layout.size;
    image.pSlideShowTable = buffer + layout.table;
    image.pSlideShowTableEnd = buffer + layout.table_end;
    image.pSlideShowPointers = buffer + layout.pointers;
    image.pSlideShowPointersEnd = buffer + layout.pointers_end;
    image.pSlideShowData = buffer + layout.data;
    image.nSlideShowBase = layout.base;
    image.nSlideShowMessageRoom = static_cast<int>((layout.pointers_end - layout.pointers) / 4 - 1);
    return true;
}

// Both layouts put the data last, so this covers the two tables as well: 100 bytes of IPL message
// data give 64 + 100 = 164.
std::size_t used_bytes(const SlideShowImage& image) {
    return static_cast<std::size_t>(image.pSlideShowData - image.pSlideShowBuffer);
}

// The script's entry in the script table: where its message pointers start.
[[nodiscard]] bool start_script_entry(SlideShowImage& image, const char* path) {
    // Four bytes of pointer room are enough at this point: a script without messages still needs
    // its closing 0, and read_message tests for more.
    if (image.pSlideShowTableEnd - image.pSlideShowTable < 4 ||
        image.pSlideShowPointersEnd - image.pSlideShowPointers < 4) {
        out_printf("No room in the SlideShow tables for file \"%s\"!\nAborting!\n", path);
        return false;
    }
    put_le32(image.pSlideShowTable, ram_address(image, image.pSlideShowPointers));
    image.pSlideShowTable += 4;
    return true;
}

// One script's messages, read into the run's image, counted for its "Processing" line.
class SlideShowScript {
public:
    explicit SlideShowScript(PatchRun& run) : m_image(run.slideshow), m_tokenizer(run.tokenizer) {}

    // One message, its first token (the pre-message delay) already read.
    [[nodiscard]] bool read_message(int token) {
        // This message's pointer and the closing 0 after it must both fit the table.
        if (m_image.pSlideShowPointersEnd - m_image.pSlideShowPointers < 8) {
            if (prints_issues(m_tokenizer)) {
                out_printf("Too many SlideShow messages (%d max) at line %lld in file \"%s\"!\nAborting!\n",
                           m_image.nSlideShowMessageRoom, static_cast<long long>(m_tokenizer.nScriptLine), m_tokenizer.pScriptName);
            }
            note_issue(m_tokenizer, ScriptIssue::kSlideShowFull);
            m_full = true;
            return false;
        }
        // Stored before the message is checked, so the slot and the count stay taken when a later
        // part fails.
        put_le32(m_image.pSlideShowPointers, ram_address(m_image, m_image.pSlideShowData));
        m_image.pSlideShowPointers += 4;
        ++m_messages;
        const std::optional<std::int32_t> delay = token_number_in(
            m_tokenizer, token, 1, kSlideShowMaxDelay, "Pre-Message Delay (1..255) missing at line %lld in file \"%s\"!\nAborting!\n",
            "Pre-Message Delay out of range (1..255) at line %lld in file \"%s\"!\nAborting!\n");
        // The order of this chain is the order of the bytes: delay, name length, name, 0, then the
        // text up to its closing 0.
        return delay && put_data(static_cast<std::uint8_t>(*delay)) && read_name() && read_text();
    }

    int messages() const { return m_messages; }
    // The buffer or its table is full: nothing after this point can be read into it.
    bool full() const { return m_full; }
    int lines() const { return m_lines; }

private:
    // Sets m_full as a full pointer table does, so that read_slideshow_file gives up instead of
    // looking for a later message.
    [[nodiscard]] bool out_of_memory() {
        m_full = true;
        return script_error_at(m_tokenizer, "Ran out of memory for the SlideShow at line %lld in file \"%s\"!\nAborting!\n",
                               nullptr, ScriptIssue::kSlideShowFull);
    }

    // One byte of message data, refused at or past the buffer's end.
    [[nodiscard]] bool put_data(std::uint8_t byte) {
        if (m_image.pSlideShowData >= m_image.pSlideShowEnd) return out_of_memory();
        *m_image.pSlideShowData++ = byte;
        return true;
    }

    // The current string token, encoded, then its 0.
    [[nodiscard]] bool put_text() {
        // Measured before anything is written, so a text that does not fit leaves no partial copy
        // behind.
        const std::int32_t length = encoded_token_length(m_tokenizer);
        if (length < 0) return false;
        if (m_image.pSlideShowEnd - m_image.pSlideShowData < static_cast<std::ptrdiff_t>(length) + 1) {
            return out_of_memory();
        }
        m_image.pSlideShowData += encode_token_text(m_tokenizer, m_image.pSlideShowData);
        *m_image.pSlideShowData++ = 0;
        return true;
    }

    // The speaker's name: its length with the 0, then the name.
    [[nodiscard]] bool read_name() {
        const int token = get_token(m_tokenizer);
        if (token == TOKEN_ERROR) return false;
        if (token != TOKEN_STRING) {
            return script_error(m_tokenizer, "Expected a string (Speaker's Name) at line %lld in file \"%s\"!\nAborting!\n");
        }
        if (m_tokenizer.nTokenLength > kSlideShowMaxNameLength &&
            !script_error_goes_on(m_tokenizer, "Speaker's Name too long (max 24 chr) at line %lld in file \"%s\"!\nAborting!\n")) {
            return false;
        }
        // The length counts the 0: a name token of 5 bytes stores 6.
        return put_data(static_cast<std::uint8_t>(m_tokenizer.nTokenLength + 1)) && put_text();
    }

    // Text lines and "clear" commands up to the 0 that ends the message.
    [[nodiscard]] bool read_text() {
        // True only while the last part written was a clear. Line, 1, line, 1, 0 passes; line, 1,
        // 1, 0 is reported at the second 1.
        bool after_clear = false;
        for (;;) {
            switch (next_message_part(m_tokenizer)) {
            case MessagePart::kFailed: return false;
            case MessagePart::kLine:
                if (!read_line()) return false;
                after_clear = false;
                break;
            case MessagePart::kNumber: {
                const std::int32_t value = get_token_number(m_tokenizer);
                if (value == kClear) {
                    if (after_clear &&
                        !script_error_goes_on(m_tokenizer, "Cannot end text with 2 \"clear\" commands at line %lld in file \"%s\"!\nAborting!\n")) {
                        return false;
                    }
                    if (!put_data(kClear)) return false;
                    after_clear = true;
                    break;
                }
                if (value != 0) {
                    return script_error(m_tokenizer, "Expected '1' or '0' to end message at line %lld in file \"%s\"!\nAborting!\n");
                }
                // The only way out of the loop that can succeed; the stored 0 marks the end of the
                // message.
                return put_data(0);
            }
            }
        }
    }

    // One line of text, encoded, then its end-of-line delay.
    [[nodiscard]] bool read_line() {
        // Text, its 0 and the delay take length + 2 bytes, and the test wants at least one more,
        // as the message still needs its closing 0. A 10-byte line needs 13 free bytes. put_text
        // tests again with the encoded length.
        if (m_image.pSlideShowEnd - m_image.pSlideShowData <=
            static_cast<std::ptrdiff_t>(m_tokenizer.nTokenLength) + 2) {
            return out_of_memory();
        }
        ++m_lines;
        if (!put_text()) return false;
        const std::optional<std::int32_t> delay =
            next_number_in(m_tokenizer, 1, kSlideShowMaxDelay, "EOL delay (1..255) missing at line %lld in file \"%s\"!\nAborting!\n",
                           "EOL delay out of range (1..255) at line %lld in file \"%s\"!\nAborting!\n");
        return delay && put_data(static_cast<std::uint8_t>(*delay));
    }

    SlideShowImage& m_image;
    ScriptTokenizer& m_tokenizer;
    int m_messages = 0;
    int m_lines = 0;
    bool m_full = false;
};

// A message starts a line: its pre-message delay, then the speaker's name on the same line.
[[nodiscard]] bool starts_slideshow_message(ScriptTokenizer& peek, const std::uint8_t* failed) {
    // Noted before the first token is read, so that a number found on a later line does not count
    // as a start here.
    const std::int64_t line = peek.nScriptLine;
    // The number must also lie past the failed place, or the search could settle on the same
    // message again.
    if (get_token(peek) != TOKEN_NUMBER || peek.nScriptLine != line || peek.pTokenText <= failed) {
        return false;
    }
    // A 1 or 0 alone on its line, which clears or ends a text, is turned down here.
    return get_token(peek) == TOKEN_STRING && peek.nScriptLine == line;
}

}  // namespace

// The buffer stays with the image after this call, so the caller has to release it, for example
// through a SlideShowBufferGuard.
bool setup_intro_slideshow_buffer(SlideShowImage& image) { return setup_buffer(image, kIntroLayout); }

bool read_slideshow_file(PatchRun& run, const char* path, bool processing_line) {
    SlideShowImage& image = run.slideshow;
    ScriptTokenizer& tokenizer = run.tokenizer;
    ScriptBuffer buffer;
    if (!load_script_file(tokenizer, path, kSlideShowFileMessages, buffer)) return false;
    if (!start_script_entry(image, path)) return false;

    const std::uint8_t* const data_start = image.pSlideShowData;
    SlideShowScript script(run);
    for (int token = get_token(tokenizer); token != TOKEN_EOF; token = get_token(tokenizer)) {
        // Taken before read_message moves the tokenizer on, as the search for the next message
        // must know where the failed one began. After a token error the cursor serves instead,
        // since a token may have no text.
        const std::uint8_t* const unit = token == TOKEN_ERROR ? tokenizer.pScriptCursor : tokenizer.pTokenText;
        if (token != TOKEN_ERROR && script.read_message(token)) continue;
        if (script.full() || !resync_at_unit(tokenizer, unit, starts_slideshow_message)) return false;
    }
    // Room for this 0 is certain: read_message keeps 4 bytes back, and start_script_entry does so
    // for a script with no messages. The cursor stays put, so only the last script's 0 remains in
    // the image.
    put_le32(image.pSlideShowPointers, 0);  // the next script's first pointer takes its place
    if (processing_line) {
        // Data plus 4 bytes for each pointer: 3 messages with 100 bytes of data show as 112. The
        // table entry and the closing 0 are not counted.
        const auto used = static_cast<int>(image.pSlideShowData - data_start) + 4 * script.messages();
        out_printf("Processing \"%s\"  ... %3d lines, %2d tracks, using %4d bytes.\n", path,
                   script.lines(), script.messages(), used);
    }
    ++run.nTextStringGroups;
    return true;
}

bool read_intro_slideshow(PatchRun& run, const PatchRecord&, const WindowPtrs& window) {
    SlideShowBufferGuard guard(run.slideshow);
    if (!setup_buffer(run.slideshow, kIntroLayout)) return false;
    for (const char* script : aIntroScripts) {
        if (!read_slideshow_file(run, script, true)) return false;
    }
    const std::size_t used = used_bytes(run.slideshow);
    // The length is known only after the last script, so the check comes here, ahead of the single
    // copy. A failure up to this point leaves the window unwritten.
    if (!handler_reaches("read_intro_slideshow", kIntroSlideShowRam, window, 0, used)) return false;
    std::memcpy(window.hack(kIntroSlideShowRam), run.slideshow.pSlideShowBuffer, used);
    return true;
}

bool read_ipl_slideshow(PatchRun& run, std::span<std::uint8_t> destination) {
    if (destination.size() < kIplSlideShowSize) {
        out_printf("No room for the IPL SlideShow (512 bytes)!\nAborting!\n");
        return false;
    }
    SlideShowBufferGuard guard(run.slideshow);
    if (!setup_buffer(run.slideshow, kIplLayout)) return false;
    if (!read_slideshow_file(run, kIplScript, false)) return false;
    // At most 512 bytes, since the data cursor never passes the buffer's end. Bytes of destination
    // beyond the used part keep their content.
    std::memcpy(destination.data(), run.slideshow.pSlideShowBuffer, used_bytes(run.slideshow));
    return true;
}

}  // namespace talv
