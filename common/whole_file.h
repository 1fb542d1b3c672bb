// Reading a whole input file (a script, a picture, the IPL patch) through the platform seam.
// The size is known before a byte is read, so a file over its caller's capacity is refused
// unread, and each caller prints its own message for each way a load can fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform.h"

namespace talv {

enum class WholeFileStatus {
    Loaded,
    NotOpened,   // missing, held by another open, or not a regular file
    Unreadable,  // its size or its bytes could not be read, or no buffer could be had
    TooLarge,    // more bytes than the caller has room for; nothing was read
};

// A capacity that refuses no file: for a caller that only wants the size.
inline constexpr std::uint64_t kAnySize = std::numeric_limits<std::uint64_t>::max();

// One input file, open from open() until the object ends.
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens path for reading and takes its size; Loaded means ready to read.
    [[nodiscard]] WholeFileStatus open(const char* path, std::uint64_t capacity);
    std::uint64_t size() const { return m_size; }
    // Reads the whole file into destination, which holds exactly size() bytes.
    [[nodiscard]] WholeFileStatus read(std::span<std::uint8_t> destination);

private:
    Handle m_file = kNoHandle;
    std::uint64_t m_size = 0;
};

// open() and read() in one, into bytes (resized to the file's size).
[[nodiscard]] WholeFileStatus load_whole_file(const char* path, std::uint64_t capacity,
                                              std::vector<std::uint8_t>& bytes);

}  // namespace talv
