/*
 * Reads a picture file into a temporary buffer and copies it to the window only once it is
 * complete, so a failed load leaves the destination as it was.
 */
#include "binary_file.h"

#include <cstring>
#include <vector>

#include "common/output.h"
#include "common/whole_file.h"

namespace talv {

bool load_binary_file(PatchRun& run, std::uint8_t* destination, std::size_t capacity,
                      const char* path) {
    // Nothing reaches destination unless the whole file was read.
    std::vector<std::uint8_t> bytes;
    switch (load_whole_file(path, capacity, bytes)) {
    case WholeFileStatus::Loaded:
        break;
    case WholeFileStatus::NotOpened:
        out_printf("Unable to open binary file \"%s\"!\nAborting!\n", path);
        return false;
    case WholeFileStatus::Unreadable:
        out_printf("Unable to read binary file \"%s\"!\nAborting!\n", path);
        return false;
    case WholeFileStatus::TooLarge:
        out_printf("Buffer too small for binary file \"%s\"!\nAborting!\n", path);
        return false;
    }
    // An empty file succeeds and is counted; the copy is skipped because data() of an empty vector
    // may be null.
    if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
    ++run.nGraphicsDataGroups;
    return true;
}

}  // namespace talv
