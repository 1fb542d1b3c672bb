#include "binary_file.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "common/output.h"
#include "patch/driver/options.h"

namespace talv {

bool load_binary_file(std::uint8_t* destination, std::size_t capacity, const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out_printf("Unable to open binary file \"%s\"!\nAborting!\n", path);
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    // A stream that cannot tell its size (a folder, a pipe) cannot be read whole either.
    if (!file || end < 0) {
        out_printf("Unable to read binary file \"%s\"!\nAborting!\n", path);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(end);
    if (size > capacity) {
        out_printf("Buffer too small for binary file \"%s\"!\nAborting!\n", path);
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0, std::ios::beg);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uint64_t>(file.gcount()) != size) {
        out_printf("Unable to read binary file \"%s\"!\nAborting!\n", path);
        return false;
    }
    if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
    ++g_nGraphicsDataGroups;
    return true;
}

}  // namespace talv
