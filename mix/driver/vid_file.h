// Rebuilt videos written to the working folder as talv01.vid, talv02.vid, ... (option -wvid).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace talv {

// Positions 4 and 5 count the files written, in decimal.
using VidFileName = std::array<char, 11>;
inline constexpr VidFileName kFirstVidFileName = {'t', 'a', 'l', 'v', '0', '1',
                                                  '.', 'v', 'i', 'd', '\0'};

// Creates (or truncates) the file `name` and writes the stream to it unpadded, then counts the
// name up. False, with the message printed, when the file cannot be created or written.
[[nodiscard]] bool write_vid_file(VidFileName& name, std::span<const std::uint8_t> stream);

}  // namespace talv
