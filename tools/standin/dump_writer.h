// Writes the stand-in as a player's dump: the files of the layout asked for, then the cue sheet
// that names them, from the original data track already built.
#pragma once

#include <filesystem>

#include "dump_layout.h"

namespace talv::standin {

// Writes into folder (made when missing) and returns the cue sheet's path. Throws on a failed
// read or write, and for an original that is no whole number of 2048-byte sectors.
std::filesystem::path write_disc_dump(const std::filesystem::path& original,
                                      const std::filesystem::path& folder, DumpOptions options);

}  // namespace talv::standin
