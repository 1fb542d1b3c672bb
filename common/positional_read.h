// Bytes of a file read at an offset through the platform seam, whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform.h"

namespace talv {

// Fills bytes with the file's from offset, read by Platform::read_at as many times as it takes
// (a read may come back short). kErrorHandleEof when the file ends first; a failed read's code
// otherwise, with failed_at (when given) set to where the failing read started. What was read
// before a failure is left in bytes, and is not to be used.
[[nodiscard]] inline WinError read_exactly(Handle file, std::uint64_t offset,
                                           std::span<std::uint8_t> bytes,
                                           std::uint64_t* failed_at = nullptr) {
    Platform& os = platform();
    while (!bytes.empty()) {
        std::size_t got = 0;
        WinError code = os.read_at(file, offset, bytes, got);
        if (code == kErrorSuccess && got == 0) code = kErrorHandleEof;
        if (code != kErrorSuccess) {
            if (failed_at != nullptr) *failed_at = offset;
            return code;
        }
        if (got > bytes.size()) got = bytes.size();  // a backend's word, never past the buffer
        offset += got;
        bytes = bytes.subspan(got);
    }
    return kErrorSuccess;
}

}  // namespace talv
