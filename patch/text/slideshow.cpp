#include "slideshow.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/byte_order.h"
#include "common/output.h"
#include "message_lines.h"
#include "patch/driver/handler_checks.h"
#include "patch/driver/handlers.h"
#include "patch/driver/options.h"
#include "script_errors.h"
#include "script_text.h"
#include "script_tokenizer.h"
#include "text_buffer.h"

namespace talv {

std::uint8_t* g_pSlideShowBuffer = nullptr;
std::uint8_t* g_pSlideShowEnd = nullptr;
std::uint8_t* g_pSlideShowTable = nullptr;
std::uint8_t* g_pSlideShowTableEnd = nullptr;
std::uint8_t* g_pSlideShowPointers = nullptr;
std::uint8_t* g_pSlideShowPointersEnd = nullptr;
std::uint8_t* g_pSlideShowData = nullptr;
std::uint32_t g_nSlideShowBase = 0;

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
constexpr SlideShowLayout kIplLayout   = {kIplSlideShowSize,   kIplSlideShowRam,   0x3C, 0x40,  0x00, 0x3C,   0x40};
// clang-format on
static_assert((kIntroLayout.pointers_end - kIntroLayout.pointers) / 4 - 1 == kIntroSlideShowMessages);
static_assert((kIplLayout.pointers_end - kIplLayout.pointers) / 4 - 1 == kIplSlideShowMessages);
static_assert(kIntroLayout.data == kIntroSlideShowDataAt && kIplLayout.data == kIplSlideShowDataAt);

int g_nSlideShowMessageRoom = 0;  // messages the current pointer table holds, for its message
std::unique_ptr<std::uint8_t[]> g_pSlideShowBytes;  // owns what g_pSlideShowBuffer points at

std::uint32_t ram_address(const std::uint8_t* at) {
    return g_nSlideShowBase + static_cast<std::uint32_t>(at - g_pSlideShowBuffer);
}

}  // namespace

void release_slideshow_buffer() {
    g_pSlideShowBytes.reset();
    g_pSlideShowBuffer = nullptr;
    g_pSlideShowEnd = g_pSlideShowTable = g_pSlideShowTableEnd = nullptr;
    g_pSlideShowPointers = g_pSlideShowPointersEnd = g_pSlideShowData = nullptr;
    g_nSlideShowBase = 0;
}

namespace {

bool setup_buffer(const SlideShowLayout& layout) {
    release_slideshow_buffer();
    g_pSlideShowBytes = allocate_text_buffer(layout.size, true);
    if (!g_pSlideShowBytes) {
        out_printf("Could not allocate g_pSlideShowBuffer!\nAborting!\n");
        return false;
    }
    g_pSlideShowBuffer = g_pSlideShowBytes.get();
    g_pSlideShowEnd = g_pSlideShowBuffer + layout.size;
    g_pSlideShowTable = g_pSlideShowBuffer + layout.table;
    g_pSlideShowTableEnd = g_pSlideShowBuffer + layout.table_end;
    g_pSlideShowPointers = g_pSlideShowBuffer + layout.pointers;
    g_pSlideShowPointersEnd = g_pSlideShowBuffer + layout.pointers_end;
    g_pSlideShowData = g_pSlideShowBuffer + layout.data;
    g_nSlideShowBase = layout.base;
    g_nSlideShowMessageRoom = static_cast<int>((layout.pointers_end - layout.pointers) / 4 - 1);
    return true;
}

std::size_t used_bytes() { return static_cast<std::size_t>(g_pSlideShowData - g_pSlideShowBuffer); }

bool out_of_memory() {
    return script_error("Ran out of memory for the SlideShow at line %d in file \"%s\"!\nAborting!\n");
}

// One byte of message data, refused at or past the buffer's end.
bool put_data(std::uint8_t byte) {
    if (g_pSlideShowData >= g_pSlideShowEnd) return out_of_memory();
    *g_pSlideShowData++ = byte;
    return true;
}

// The current string token, encoded, then its 0.
bool put_text() {
    const std::int32_t length = encoded_token_length();
    if (length < 0) return false;
    if (g_pSlideShowEnd - g_pSlideShowData < static_cast<std::ptrdiff_t>(length) + 1) {
        return out_of_memory();
    }
    g_pSlideShowData += encode_token_text(g_pSlideShowData);
    *g_pSlideShowData++ = 0;
    return true;
}

// The script's entry in the script table: where its message pointers start.
bool start_script_entry(const char* path) {
    if (g_pSlideShowTableEnd - g_pSlideShowTable < 4 ||
        g_pSlideShowPointersEnd - g_pSlideShowPointers < 4) {
        out_printf("No room in the SlideShow tables for file \"%s\"!\nAborting!\n", path);
        return false;
    }
    put_le32(g_pSlideShowTable, ram_address(g_pSlideShowPointers));
    g_pSlideShowTable += 4;
    return true;
}

// One script's messages, read into the globals' buffer, counted for its "Processing" line.
class SlideShowScript {
public:
    // One message, its first token (the pre-message delay) already read.
    [[nodiscard]] bool read_message(int token) {
        // This message's pointer and the closing 0 after it must both fit the table.
        if (g_pSlideShowPointersEnd - g_pSlideShowPointers < 8) {
            out_printf("Too many SlideShow messages (%d max) at line %d in file \"%s\"!\nAborting!\n",
                       g_nSlideShowMessageRoom, g_nScriptLine, g_pScriptName);
            return false;
        }
        put_le32(g_pSlideShowPointers, ram_address(g_pSlideShowData));
        g_pSlideShowPointers += 4;
        ++m_messages;
        const std::optional<std::int32_t> delay = token_number_in(
            token, 1, kSlideShowMaxDelay, "Pre-Message Delay (1..255) missing at line %d in file \"%s\"!\nAborting!\n",
            "Pre-Message Delay out of range (1..255) at line %d in file \"%s\"!\nAborting!\n");
        return delay && put_data(static_cast<std::uint8_t>(*delay)) && read_name() && read_text();
    }

    int messages() const { return m_messages; }
    int lines() const { return m_lines; }

private:
    // The speaker's name: its length with the 0, then the name.
    bool read_name() {
        const int token = get_token();
        if (token == TOKEN_ERROR) return false;
        if (token != TOKEN_STRING) {
            return script_error("Expected a string (Speaker's Name) at line %d in file \"%s\"!\nAborting!\n");
        }
        if (g_nTokenLength > kSlideShowMaxNameLength) {
            return script_error("Speaker's Name too long (max 24 chr) at line %d in file \"%s\"!\nAborting!\n");
        }
        return put_data(static_cast<std::uint8_t>(g_nTokenLength + 1)) && put_text();
    }

    // Text lines and "clear" commands up to the 0 that ends the message.
    bool read_text() {
        bool after_clear = false;
        for (;;) {
            switch (next_message_part()) {
            case MessagePart::kFailed: return false;
            case MessagePart::kLine:
                if (!read_line()) return false;
                after_clear = false;
                break;
            case MessagePart::kNumber: {
                const std::int32_t value = get_token_number();
                if (value == kClear) {
                    if (after_clear) {
                        return script_error("Cannot end text with 2 \"clear\" commands at line %d in file \"%s\"!\nAborting!\n");
                    }
                    if (!put_data(kClear)) return false;
                    after_clear = true;
                    break;
                }
                if (value != 0) {
                    return script_error("Expected '1' or '0' to end message at line %d in file \"%s\"!\nAborting!\n");
                }
                return put_data(0);
            }
            }
        }
    }

    // One line of text, encoded, then its end-of-line delay.
    bool read_line() {
        if (g_pSlideShowEnd - g_pSlideShowData <= static_cast<std::ptrdiff_t>(g_nTokenLength) + 2) {
            return out_of_memory();
        }
        ++m_lines;
        if (!put_text()) return false;
        const std::optional<std::int32_t> delay =
            next_number_in(1, kSlideShowMaxDelay, "EOL delay (1..255) missing at line %d in file \"%s\"!\nAborting!\n",
                           "EOL delay out of range (1..255) at line %d in file \"%s\"!\nAborting!\n");
        return delay && put_data(static_cast<std::uint8_t>(*delay));
    }

    int m_messages = 0;
    int m_lines = 0;
};

}  // namespace

bool setup_intro_slideshow_buffer() { return setup_buffer(kIntroLayout); }

bool read_slideshow_file(const char* path, bool processing_line) {
    ScriptBuffer buffer;
    if (!load_script_file(path, kSlideShowFileMessages, buffer)) return false;
    if (!start_script_entry(path)) return false;

    const std::uint8_t* const data_start = g_pSlideShowData;
    SlideShowScript script;
    for (int token = get_token(); token != TOKEN_EOF; token = get_token()) {
        if (token == TOKEN_ERROR || !script.read_message(token)) return false;
    }
    put_le32(g_pSlideShowPointers, 0);  // the next script's first pointer takes its place
    if (processing_line) {
        const auto used = static_cast<int>(g_pSlideShowData - data_start) + 4 * script.messages();
        out_printf("Processing \"%s\"  ... %3d lines, %2d tracks, using %4d bytes.\n", path,
                   script.lines(), script.messages(), used);
    }
    ++g_nTextStringGroups;
    return true;
}

bool read_intro_slideshow(const PatchRecord&, const WindowPtrs& window) {
    SlideShowBufferGuard guard;
    if (!setup_buffer(kIntroLayout)) return false;
    for (const char* script : aIntroScripts) {
        if (!read_slideshow_file(script, true)) return false;
    }
    const std::size_t used = used_bytes();
    if (!handler_reaches("read_intro_slideshow", kIntroSlideShowRam, window, 0, used)) return false;
    std::memcpy(window.hack(kIntroSlideShowRam), g_pSlideShowBuffer, used);
    return true;
}

bool read_ipl_slideshow(std::span<std::uint8_t> destination) {
    if (destination.size() < kIplSlideShowSize) {
        out_printf("No room for the IPL SlideShow (512 bytes)!\nAborting!\n");
        return false;
    }
    SlideShowBufferGuard guard;
    if (!setup_buffer(kIplLayout)) return false;
    if (!read_slideshow_file(kIplScript, false)) return false;
    std::memcpy(destination.data(), g_pSlideShowBuffer, used_bytes());
    return true;
}

}  // namespace talv
