// For a dump file that is not where its cue sheet says: a name in the same folder that differs
// from it only in letter case, as when a sheet made on Windows, whose names ignore case, is read
// on Linux, whose names do not.
#pragma once

#include <optional>
#include <string>

namespace talv {

// The name (alone, without its folder) of the first entry beside path whose name equals path's
// last part but for ASCII letter case; none when there is none, or on Windows, where such a
// name would have been opened.
[[nodiscard]] std::optional<std::string> name_differing_in_case(const std::string& path);

}  // namespace talv
