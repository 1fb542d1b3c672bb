// A parsed cue sheet given back as text for a disc made from its dump: the FILE names replaced,
// and the tracks after the data track in its file moved by as many sectors as the data track
// grew or shrank. Every other line, and every other byte of those lines, stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cue_sheet.h"

namespace talv {

struct CueRewrite {
    std::vector<std::string> file_names;  // one for each FILE of the sheet, in order
    // Sectors added to each INDEX of the tracks after the data track in the data track's FILE.
    std::int64_t shift = 0;
};

struct CueWriting {
    std::optional<std::string> text;  // none when the rewrite cannot be written
    CueError error;
};

// The sheet with CR LF line ends, and never a byte-order mark (cdrdao takes one for a command).
[[nodiscard]] CueWriting write_cue_sheet(const CueSheet& sheet, const CueRewrite& rewrite);

}  // namespace talv
