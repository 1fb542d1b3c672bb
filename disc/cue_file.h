// A cue sheet read from its file through the platform seam and parsed.
#pragma once

#include <string>

#include "cue_sheet.h"

namespace talv {

// The sheet at path (UTF-8); a file over kCueSheetLimit bytes is refused unread.
[[nodiscard]] CueParse read_cue_sheet(const std::string& path);

}  // namespace talv
