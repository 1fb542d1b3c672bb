// Credits compiler: "text/credits.txt" into the 3943-byte credits block and the 384-entry
// line offset table that the IPL pass installs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace talv {

inline constexpr char kCreditsFile[] = "text/credits.txt";
inline constexpr std::size_t kCreditsBlockSize = 3943;
inline constexpr std::size_t kCreditsLineEntries = 384;  // at most 383 lines plus the closing 0
inline constexpr std::size_t kCreditsMaxLineLength = 40;

// Entry k: offset of line k's text in the block, 1 for an empty line, 0 after the last line.
// Entries past the closing 0 keep what they held (0 at the start of a run).
extern std::uint32_t g_aCreditsLineOffsets[kCreditsLineEntries];
// 1 at the start of a run; the first successful compile prints "Processing" and clears it.
extern std::uint8_t g_bCreditsVerbose;

// Back to the start of a run: table all 0, verbose flag 1.
void reset_credits_globals();

// Compiles the credits into block (the hackable view from the block's first byte; a span
// shorter than 3943 bytes is refused with a message before anything is read). Only the first
// 3943 bytes are written. On success rebuilds the table and adds 1 to the text-group counter.
bool read_credits_text(std::span<std::uint8_t> block);

// The handler read_credits_str_file is declared in patch/driver/handlers.h.

}  // namespace talv
