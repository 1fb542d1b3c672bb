#include "cue_file.h"

#include <cstdint>
#include <vector>

#include "common/whole_file.h"

namespace talv {

CueParse read_cue_sheet(const std::string& path) {
    CueParse result;
    WholeFile file;
    WholeFileStatus status = file.open(path.c_str(), kCueSheetLimit);
    std::vector<std::uint8_t> bytes;
    if (status == WholeFileStatus::Loaded) {
        // read() wants a buffer of exactly size() bytes; open() has already held that to
        // kCueSheetLimit.
        bytes.resize(static_cast<std::size_t>(file.size()));
        status = file.read(bytes);
    }
    switch (status) {
    case WholeFileStatus::Loaded: break;
    case WholeFileStatus::NotOpened:
        result.error = {0, "the cue sheet " + path + " is missing or cannot be opened"};
        return result;
    case WholeFileStatus::Unreadable:
        result.error = {0, "the cue sheet " + path + " cannot be read"};
        return result;
    case WholeFileStatus::TooLarge: result.error = oversized_cue_sheet(file.size()); return result;
    }
    return parse_cue_sheet(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace talv
