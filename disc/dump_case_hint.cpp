#include "dump_case_hint.h"

#include "common/ascii.h"

#if !defined(_WIN32)
#include <filesystem>
#include <system_error>
#endif

namespace talv {

#if defined(_WIN32)

std::optional<std::string> name_differing_in_case(const std::string&) { return std::nullopt; }

#else

// Only a listing of the folder, which the platform seam has no call for; no file is opened.
std::optional<std::string> name_differing_in_case(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name != leaf && same_word(name, leaf)) return name;
    }
    return std::nullopt;
}

#endif

}  // namespace talv
