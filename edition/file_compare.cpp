/*
 * Compares two files by mapping both and walking them in step, one window at a time, so that large
 * tracks need not be mapped whole. Differing sizes end the comparison before any byte is read;
 * otherwise the first differing window decides.
 */
#include "file_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "common/mapped_file.h"

namespace talv {

namespace {

constexpr std::size_t kCompareWindow = 0x4000000;  // 64 MB: a multiple of every granularity

}  // namespace

FileComparison compare_files(const char* first, const char* second) {
    FileComparison result{kErrorSuccess, false, 0, 0, 0};
    // Read-only: a failed close or unmap loses nothing.
    MappedFile a;
    if ((result.code = a.open_sized_mapping(first).code) != kErrorSuccess) return result;
    MappedFile b;
    if ((result.code = b.open_sized_mapping(second).code) != kErrorSuccess) return result;
    result.first_size = a.size();
    result.second_size = b.size();
    // code stays kErrorSuccess and same stays false here, so a caller tells this case by the two
    // sizes; difference is not set.
    if (a.size() != b.size()) return result;

    for (std::uint64_t offset = 0; offset < a.size(); offset += kCompareWindow) {
        // The last window is cut to what remains: 150 MB is compared as 64, 64 and 22 MB.
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCompareWindow, a.size() - offset));
        MappedFile::Range va, vb;
        if ((result.code = va.map(a, offset, length)) ||
            (result.code = vb.map(b, offset, length))) {
            return result;
        }
        const std::span<const std::uint8_t> bytes_a = va.bytes(), bytes_b = vb.bytes();
        if (std::memcmp(bytes_a.data(), bytes_b.data(), length) != 0) {
            // memcmp only tells that the window differs; the offset is window-relative until the
            // window's start is added, so index 5 in the second window gives 0x4000005.
            const auto at = std::mismatch(bytes_a.begin(), bytes_a.end(), bytes_b.begin()).first;
            result.difference = offset + static_cast<std::uint64_t>(at - bytes_a.begin());
            return result;
        }
    }
    result.same = true;
    return result;
}

}  // namespace talv
