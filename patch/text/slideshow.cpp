#include "slideshow.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/output.h"
#include "patch/driver/handlers.h"
#include "patch/driver/options.h"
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

constexpr std::int32_t kMaxNameLength = 21;  // the message says 24
constexpr std::int32_t kMaxLineLength = 32;  // longer lines are only warned about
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

constexpr const char* aIntroScripts[] = {
    "text/intro_s0.txt", "text/intro_s1.txt", "text/intro_s2.txt", "text/intro_s3.txt",
    "text/intro_s4.txt", "text/intro_s5.txt", "text/intro_s6.txt", "text/intro_s7.txt",
    "text/intro_s8.txt", "text/intro_s9.txt",
};
constexpr char kIplScript[] = "text/intro_s1.txt";

int g_nSlideShowMessageRoom = 0;  // messages the current pointer table holds, for its message

void put_le32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t ram_address(const std::uint8_t* at) {
    return g_nSlideShowBase + static_cast<std::uint32_t>(at - g_pSlideShowBuffer);
}

// The globals' buffer, freed on every way out of a use.
struct SlideShowBufferGuard {
    ~SlideShowBufferGuard() { release_slideshow_buffer(); }
};

bool setup_buffer(const SlideShowLayout& layout) {
    release_slideshow_buffer();
    std::unique_ptr<std::uint8_t[]> bytes = allocate_text_buffer(layout.size, true);
    if (!bytes) {
        out_printf("Could not allocate g_pSlideShowBuffer!\nAborting!\n");
        return false;
    }
    g_pSlideShowBuffer = bytes.release();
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
    out_printf("Ran out of memory for the SlideShow at line %d in file \"%s\"!\nAborting!\n",
               g_nScriptLine, g_pScriptName);
    return false;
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

}  // namespace

void release_slideshow_buffer() {
    delete[] g_pSlideShowBuffer;
    g_pSlideShowBuffer = nullptr;
    g_pSlideShowEnd = g_pSlideShowTable = g_pSlideShowTableEnd = nullptr;
    g_pSlideShowPointers = g_pSlideShowPointersEnd = g_pSlideShowData = nullptr;
    g_nSlideShowBase = 0;
}

bool setup_intro_slideshow_buffer() { return setup_buffer(kIntroLayout); }

bool read_slideshow_file(const char* path, bool processing_line) {
    ScriptBuffer buffer;
    if (!load_script_file(path, kSlideShowFileMessages, buffer)) return false;

    if (g_pSlideShowTableEnd - g_pSlideShowTable < 4 ||
        g_pSlideShowPointersEnd - g_pSlideShowPointers < 4) {
        out_printf("No room in the SlideShow tables for file \"%s\"!\nAborting!\n", path);
        return false;
    }
    put_le32(g_pSlideShowTable, ram_address(g_pSlideShowPointers));
    g_pSlideShowTable += 4;
    const std::uint8_t* const data_start = g_pSlideShowData;
    int messages = 0;
    int lines = 0;

    int token = get_token();
    while (token != TOKEN_EOF) {
        if (token == TOKEN_ERROR) return false;
        // This message's pointer and the closing 0 after it must both fit the table.
        if (g_pSlideShowPointersEnd - g_pSlideShowPointers < 8) {
            out_printf("Too many SlideShow messages (%d max) at line %d in file \"%s\"!\nAborting!\n",
                       g_nSlideShowMessageRoom, g_nScriptLine, g_pScriptName);
            return false;
        }
        put_le32(g_pSlideShowPointers, ram_address(g_pSlideShowData));
        g_pSlideShowPointers += 4;
        ++messages;
        if (token != TOKEN_NUMBER) {
            out_printf("Pre-Message Delay (1..255) missing at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        const std::int32_t delay = get_token_number();
        if (delay < 1 || delay > 255) {
            out_printf("Pre-Message Delay out of range (1..255) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        if (!put_data(static_cast<std::uint8_t>(delay))) return false;

        token = get_token();
        if (token == TOKEN_ERROR) return false;
        if (token != TOKEN_STRING) {
            out_printf("Expected a string (Speaker's Name) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        if (g_nTokenLength > kMaxNameLength) {
            out_printf("Speaker's Name too long (max 24 chr) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        if (!put_data(static_cast<std::uint8_t>(g_nTokenLength + 1)) || !put_text()) return false;

        bool after_clear = false;
        for (;;) {
            token = get_token();
            if (token == TOKEN_ERROR) return false;
            if (token == TOKEN_EOF) {
                out_printf("Unexpected EOF in the middle of message text at line %d in file \"%s\"!\nAborting!\n",
                           g_nScriptLine, g_pScriptName);
                return false;
            }
            if (token == TOKEN_STRING) {
                if (g_nTokenLength > kMaxLineLength) {
                    out_printf("Message string too long (max 32) at line line %d in file \"%s\"!\nAborting!\n",
                               g_nScriptLine, g_pScriptName);
                    out_printf("%d long \"%.*s\"\n", g_nTokenLength, g_nTokenLength,
                               reinterpret_cast<const char*>(g_pTokenText));
                }
                if (g_pSlideShowEnd - g_pSlideShowData <=
                    static_cast<std::ptrdiff_t>(g_nTokenLength) + 2) {
                    return out_of_memory();
                }
                ++lines;
                if (!put_text()) return false;
                token = get_token();
                if (token == TOKEN_ERROR) return false;
                if (token != TOKEN_NUMBER) {
                    out_printf("EOL delay (1..255) missing at line %d in file \"%s\"!\nAborting!\n",
                               g_nScriptLine, g_pScriptName);
                    return false;
                }
                const std::int32_t eol = get_token_number();
                if (eol < 1 || eol > 255) {
                    out_printf("EOL delay out of range (1..255) at line %d in file \"%s\"!\nAborting!\n",
                               g_nScriptLine, g_pScriptName);
                    return false;
                }
                if (!put_data(static_cast<std::uint8_t>(eol))) return false;
                after_clear = false;
                continue;
            }
            const std::int32_t value = get_token_number();
            if (value == kClear) {
                if (after_clear) {
                    out_printf("Cannot end text with 2 \"clear\" commands at line %d in file \"%s\"!\nAborting!\n",
                               g_nScriptLine, g_pScriptName);
                    return false;
                }
                if (!put_data(kClear)) return false;
                after_clear = true;
                continue;
            }
            if (value != 0) {
                out_printf("Expected '1' or '0' to end message at line %d in file \"%s\"!\nAborting!\n",
                           g_nScriptLine, g_pScriptName);
                return false;
            }
            if (!put_data(0)) return false;
            break;
        }
        token = get_token();
    }

    put_le32(g_pSlideShowPointers, 0);  // the next script's first pointer takes its place
    if (processing_line) {
        const auto used = static_cast<int>(g_pSlideShowData - data_start) + 4 * messages;
        out_printf("Processing \"%s\"  ... %3d lines, %2d tracks, using %4d bytes.\n", path, lines,
                   messages, used);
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
    if (!window.contains(kIntroSlideShowRam, used)) {
        out_printf("read_intro_slideshow - The patch at 0x%08x lies outside its window!\nAborting!\n",
                   kIntroSlideShowRam);
        return false;
    }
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
