// The cue sheet of a stand-in dump: a FILE line for each of its files and the tracks that start
// in it, with indexes counted from that file's start and PREGAP/POSTGAP lines only for the
// sectors of a track that no file holds. CR LF line ends, as dumps are published.
#pragma once

#include <string>

#include "dump_layout.h"

namespace talv::standin {

[[nodiscard]] std::string cue_sheet_name();

[[nodiscard]] std::string cue_sheet_text(const StandinDisc& disc);

}  // namespace talv::standin
