// The files a cue sheet names, found relative to the sheet's own folder (not the working
// directory) and sized through the platform seam. Nothing of them is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cue_sheet.h"

namespace talv {

struct DumpFile {
    std::string name;  // as the sheet writes it
    std::string path;  // where it was found
    std::uint64_t size = 0;
    std::uint32_t sector_bytes = 0;  // 2352, or 2048 for a MODE1/2048 file
    std::uint64_t sectors = 0;
};

struct DumpFiles {
    std::optional<std::vector<DumpFile>> files;  // one for each FILE; none on failure
    CueError error;
};

// Where a FILE name of the sheet at cue_path leads: the name itself when absolute.
[[nodiscard]] std::string dump_file_path(const std::string& cue_path, const std::string& name);

// Each FILE of sheet (read from cue_path), with its size: a whole number of its sectors.
[[nodiscard]] DumpFiles size_dump_files(const CueSheet& sheet, const std::string& cue_path);

}  // namespace talv
