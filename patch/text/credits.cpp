#include "credits.h"

#include <cstring>

#include "common/output.h"
#include "patch/driver/handler_checks.h"
#include "patch/handlers.h"
#include "script_errors.h"
#include "script_text.h"
#include "script_tokenizer.h"

namespace talv {

namespace {

constexpr std::uint32_t kEmptyLineOffset = 1;  // block byte 1 is the 0 every empty line shares
constexpr std::uint8_t kFiller = 0x4A;

// Where the next line goes: its first byte in the block and its entry in the table.
struct CreditsCursor {
    PatchRun& run;
    std::uint8_t* block;
    std::size_t at = 2;  // after the two 0 bytes the block starts with
    std::size_t entry = 0;
};

// The current string token as the next line of the credits.
[[nodiscard]] bool put_credits_line(CreditsCursor& next) {
    const ScriptTokenizer& tokenizer = next.run.tokenizer;
    // entry is the line count less 1; the closing 0 needs the last of the 384 entries
    if (next.entry + 1 >= kCreditsLineEntries) {
        return script_error(tokenizer, "Too many lines of credits text (384 max) at line %lld in file \"%s\"!\nAborting!\n");
    }
    const auto length = static_cast<std::size_t>(tokenizer.nTokenLength);
    if (length > kCreditsMaxLineLength) {
        return script_error(tokenizer, "Credits text line too long (40 char max) at line %lld in file \"%s\"!\nAborting!\n");
    }
    // Source length, kern escapes counted twice; the terminator then still fits.
    if (next.at + length >= kCreditsBlockSize) {
        return script_error(tokenizer, "No room for Credits text (3943 bytes max) at line %lld in file \"%s\"!\nAborting!\n");
    }
    if (length == 0) {
        next.run.aCreditsLineOffsets[next.entry++] = kEmptyLineOffset;
        return true;
    }
    if (encoded_token_length(tokenizer) < 0) return false;
    next.run.aCreditsLineOffsets[next.entry++] = static_cast<std::uint32_t>(next.at);
    next.at += encode_token_text(tokenizer, next.block + next.at);
    next.block[next.at++] = 0;
    return true;
}

// Closes the table, prints the run's one "Processing" line and fills the rest of the block.
void finish_credits(const CreditsCursor& next) {
    next.run.aCreditsLineOffsets[next.entry] = 0;
    if (next.run.bCreditsVerbose) {
        out_printf("Processing \"%s\"   ... space for %4d bytes, using %4d bytes.\n", kCreditsFile,
                   static_cast<int>(kCreditsBlockSize), static_cast<int>(next.at));
        next.run.bCreditsVerbose = 0;
    }
    std::memset(next.block + next.at, kFiller, kCreditsBlockSize - next.at);
    ++next.run.nTextStringGroups;
}

}  // namespace

bool read_credits_text(PatchRun& run, std::span<std::uint8_t> block) {
    if (block.size() < kCreditsBlockSize) {
        out_printf("No room for Credits text (3943 bytes max) in file \"%s\"!\nAborting!\n",
                   kCreditsFile);
        return false;
    }
    ScriptBuffer buffer;
    ScriptTokenizer& tokenizer = run.tokenizer;
    if (!load_script_file(tokenizer, kCreditsFile, kCreditsFileMessages, buffer)) return false;

    CreditsCursor next{run, block.data()};
    next.block[0] = 0;
    next.block[1] = 0;
    for (int token = get_token(tokenizer); token != TOKEN_EOF; token = get_token(tokenizer)) {
        if (token == TOKEN_ERROR) return false;
        if (token == TOKEN_NUMBER) {
            return script_error(tokenizer, "Expected a string (credits text) at line %lld in file \"%s\"!\nAborting!\n");
        }
        if (!put_credits_line(next)) return false;
    }
    finish_credits(next);
    return true;
}

bool read_credits_str_file(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!open_handler("read_credits_str_file", record, window, kCreditsBlockSize)) return false;
    return read_credits_text(run, window.hack_span(record.ram_offset, kCreditsBlockSize));
}

}  // namespace talv
