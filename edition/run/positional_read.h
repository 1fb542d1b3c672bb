// Bytes of a file read at an offset through the platform seam, whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/platform.h"

namespace talv {

// Fills bytes with the file's from offset, read by Platform::read_at as many times as it takes
// (a read may come back short). kErrorHandleEof when the file ends first; a failed read's code
// otherwise. What was read before a failure is left in bytes, and is not to be used.
[[nodiscard]] inline WinError read_exactly(Handle file, std::uint64_t offset,
                                           std::span<std::uint8_t> bytes) {
    Platform& os = platform();
    while (!bytes.empty()) {
        std::size_t got = 0;
        if (const WinError code = os.read_at(file, offset, bytes, got)) return code;
        if (got == 0) return kErrorHandleEof;
        if (got > bytes.size()) got = bytes.size();  // a backend's word, never past the buffer
        offset += got;
        bytes = bytes.subspan(got);
    }
    return kErrorSuccess;
}

}  // namespace talv
