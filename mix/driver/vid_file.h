// Rebuilt videos written to the working folder as talv01.vid, talv02.vid, ... (option -wvid).
#pragma once

#include <cstdint>
#include <span>

namespace talv {

// Positions 4 and 5 count the files written, in decimal.
extern char g_szVidFileName[11];

// Back to "talv01.vid".
void reset_vid_file_name();

// Creates (or truncates) g_szVidFileName and writes the stream to it unpadded, then counts the
// name up. False, with the message printed, when the file cannot be created or written.
[[nodiscard]] bool write_vid_file(std::span<const std::uint8_t> stream);

}  // namespace talv
