// Byte-for-byte comparison of two files, both mapped read-only through the platform seam.
#pragma once

#include <cstdint>

#include "common/win_error.h"

namespace talv {

struct FileComparison {
    WinError code;             // a failed open, mapping or view; the rest is then meaningless
    bool same;
    std::uint64_t first_size;
    std::uint64_t second_size;
    std::uint64_t difference;  // offset of the first differing byte (sizes equal, not same)
};

[[nodiscard]] FileComparison compare_files(const char* first, const char* second);

}  // namespace talv
