#include "credits.h"

#include <algorithm>
#include <cstring>

#include "common/output.h"
#include "patch/driver/handlers.h"
#include "patch/driver/options.h"
#include "script_text.h"
#include "script_tokenizer.h"

namespace talv {

std::uint32_t g_aCreditsLineOffsets[kCreditsLineEntries] = {};
std::uint8_t g_bCreditsVerbose = 1;

namespace {
constexpr std::uint32_t kEmptyLineOffset = 1;  // block byte 1 is the 0 every empty line shares
constexpr std::uint8_t kFiller = 0x4A;
}  // namespace

void reset_credits_globals() {
    std::fill(std::begin(g_aCreditsLineOffsets), std::end(g_aCreditsLineOffsets), 0u);
    g_bCreditsVerbose = 1;
}

bool read_credits_text(std::span<std::uint8_t> block) {
    if (block.size() < kCreditsBlockSize) {
        out_printf("No room for Credits text (3943 bytes max) in file \"%s\"!\nAborting!\n",
                   kCreditsFile);
        return false;
    }
    ScriptBuffer buffer;
    if (!load_script_file(kCreditsFile, kCreditsFileMessages, buffer)) return false;

    std::uint8_t* const start = block.data();
    start[0] = 0;
    start[1] = 0;
    std::size_t cursor = 2;
    std::size_t entry = 0;
    for (;;) {
        const int token = get_token();
        if (token == TOKEN_ERROR) return false;
        if (token == TOKEN_NUMBER) {
            out_printf("Expected a string (credits text) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        if (token == TOKEN_EOF) break;

        // entry is the line count less 1; the closing 0 needs the last of the 384 entries
        if (entry + 1 >= kCreditsLineEntries) {
            out_printf("Too many lines of credits text (384 max) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        const auto length = static_cast<std::size_t>(g_nTokenLength);
        if (length > kCreditsMaxLineLength) {
            out_printf("Credits text line too long (40 char max) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        // Source length, kern escapes counted twice; the terminator then still fits.
        if (cursor + length >= kCreditsBlockSize) {
            out_printf("No room for Credits text (3943 bytes max) at line %d in file \"%s\"!\nAborting!\n",
                       g_nScriptLine, g_pScriptName);
            return false;
        }
        if (length == 0) {
            g_aCreditsLineOffsets[entry++] = kEmptyLineOffset;
            continue;
        }
        if (encoded_token_length() < 0) return false;
        g_aCreditsLineOffsets[entry++] = static_cast<std::uint32_t>(cursor);
        cursor += encode_token_text(start + cursor);
        start[cursor++] = 0;
    }
    g_aCreditsLineOffsets[entry] = 0;
    if (g_bCreditsVerbose) {
        out_printf("Processing \"%s\"   ... space for %4d bytes, using %4d bytes.\n", kCreditsFile,
                   static_cast<int>(kCreditsBlockSize), static_cast<int>(cursor));
        g_bCreditsVerbose = 0;
    }
    std::memset(start + cursor, kFiller, kCreditsBlockSize - cursor);
    ++g_nTextStringGroups;
    return true;
}

bool read_credits_str_file(const PatchRecord& record, const WindowPtrs& window) {
    if (!window.contains(record.ram_offset, kCreditsBlockSize)) {
        out_printf("read_credits_str_file - The patch at 0x%08x lies outside its window!\nAborting!\n",
                   record.ram_offset);
        return false;
    }
    if (!check_bytes_match(record, window)) {
        out_printf("read_credits_str_file - The patch at 0x%08x doesn't match!\nAborting!\n",
                   record.ram_offset);
        return false;
    }
    return read_credits_text(window.hack_span(record.ram_offset, kCreditsBlockSize));
}

}  // namespace talv
