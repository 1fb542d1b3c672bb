// Credits compiler: "text/credits.txt" into the 3943-byte credits block and the 384-entry
// line offset table that the IPL pass installs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "patch/patch_run.h"

namespace talv {

inline constexpr char kCreditsFile[] = "text/credits.txt";
inline constexpr std::size_t kCreditsBlockSize = 3943;
inline constexpr std::size_t kCreditsMaxLineLength = 40;

// Compiles the credits into block (the hackable view from the block's first byte; a span
// shorter than 3943 bytes is refused with a message before anything is read). Only the first
// 3943 bytes are written. On success rebuilds the run's line table (aCreditsLineOffsets) and
// adds 1 to its text-group counter.
[[nodiscard]] bool read_credits_text(PatchRun& run, std::span<std::uint8_t> block);

// The handler read_credits_str_file is declared in patch/handlers.h.

}  // namespace talv
