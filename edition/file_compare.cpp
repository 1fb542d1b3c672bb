/*
 * Compares two files byte for byte, ending at the first failure, difference or Ctrl-C. Sizes are
 * settled before any view is mapped; then both files advance together, one window at a time, each
 * walked in smaller pieces. Before a piece is compared, the installed hook hears the position and
 * an interrupt is looked for.
 */
#include "file_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>

#include "common/mapped_file.h"
#include "common/platform.h"

namespace talv {

namespace {

constexpr std::size_t kCompareWindow = 0x4000000;  // 64 MB: a multiple of every granularity
// Ctrl-C is looked for this often: a piece takes a few milliseconds.
constexpr std::size_t kComparePiece = 0x400000;

CompareProgressHook* g_pCompareProgress = nullptr;

}  // namespace

CompareProgressHook::CompareProgressHook(std::function<void(std::uint64_t compared)> note)
    : m_note(std::move(note)), m_previous(g_pCompareProgress) {
    // The hook it replaces is kept for the destructor to put back, so hooks nest and must be
    // destroyed in reverse order.
    g_pCompareProgress = this;
}

CompareProgressHook::~CompareProgressHook() { g_pCompareProgress = m_previous; }

FileComparison compare_files(const char* first, const char* second) {
    FileComparison result{kErrorSuccess, false, 0, 0, 0};
    // Read-only: a failed close or unmap loses nothing.
    MappedFile a;
    if ((result.code = a.open_sized_mapping(first).code) != kErrorSuccess) return result;
    MappedFile b;
    if ((result.code = b.open_sized_mapping(second).code) != kErrorSuccess) return result;
    result.first_size = a.size();
    result.second_size = b.size();
    // Unequal sizes are a finding, not a failure: code stays kErrorSuccess and difference stays 0,
    // so the caller tells this case by the two sizes.
    if (a.size() != b.size()) return result;

    for (std::uint64_t offset = 0; offset < a.size(); offset += kCompareWindow) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCompareWindow, a.size() - offset));
        MappedFile::Range va, vb;
        if ((result.code = va.map(a, offset, length)) ||
            (result.code = vb.map(b, offset, length))) {
            return result;
        }
        const std::span<const std::uint8_t> bytes_a = va.bytes(), bytes_b = vb.bytes();
        for (std::size_t at = 0; at < length; at += kComparePiece) {
            if (g_pCompareProgress != nullptr) g_pCompareProgress->m_note(offset + at);
            if (interrupted()) {
                result.code = kErrorCancelled;
                return result;
            }
            const std::size_t count = std::min(kComparePiece, length - at);
            const std::span<const std::uint8_t> piece_a = bytes_a.subspan(at, count);
            const std::span<const std::uint8_t> piece_b = bytes_b.subspan(at, count);
            if (std::memcmp(piece_a.data(), piece_b.data(), count) != 0) {
                // memcmp tells only that the piece differs, so it is walked again for the place:
                // offset 0x4000000, at 0x400000 and index 5 give 0x4400005.
                const auto differs =
                    std::mismatch(piece_a.begin(), piece_a.end(), piece_b.begin()).first;
                result.difference =
                    offset + at + static_cast<std::uint64_t>(differs - piece_a.begin());
                return result;
            }
        }
    }
    // The loop notes only where pieces start: a 10 MB file gives 0, 4 MB and 8 MB there, and its
    // full size here.
    if (g_pCompareProgress != nullptr) g_pCompareProgress->m_note(a.size());
    result.same = true;
    return result;
}

}  // namespace talv
