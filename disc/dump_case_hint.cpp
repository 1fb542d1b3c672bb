#include "dump_case_hint.h"

#include <vector>

#include "common/ascii.h"
#include "common/platform.h"

namespace talv {

#if defined(_WIN32)

std::optional<std::string> name_differing_in_case(const std::string&) { return std::nullopt; }

#else

std::optional<std::string> name_differing_in_case(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed has no hint to give.
    if (platform().folder_entries(folder.c_str(), entries) != kErrorSuccess) return std::nullopt;
    for (const FolderEntry& entry : entries) {
        if (entry.name != leaf && same_word(entry.name, leaf)) return entry.name;
    }
    return std::nullopt;
}

#endif

}  // namespace talv
