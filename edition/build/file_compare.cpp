/*
 * Compares two files of equal size piece by piece, so memory use stays bounded and Ctrl-C is
 * noticed between pieces. compare_files opens and sizes both through ComparedFile, reads the same
 * range of each, and lets first_difference find the place inside a piece. Progress goes to the
 * hook in g_pCompareProgress; hooks form a stack, each remembering the one it replaced.
 */
#include "edition/build/file_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/platform.h"
#include "common/positional_read.h"

namespace talv {

namespace {

// Ctrl-C is looked for this often: a piece takes a few milliseconds.
constexpr std::size_t kComparePiece = 0x400000;

// The newest living hook, or null when there is none.
CompareProgressHook* g_pCompareProgress = nullptr;

// A file opened for reading (no sharing) and sized, closed when it goes; read-only, so a failed
// close loses nothing.
class ComparedFile {
public:
    ComparedFile() = default;
    ~ComparedFile() {
        if (m_file != kNoHandle) (void)platform().close_handle(m_file);
    }
    ComparedFile(const ComparedFile&) = delete;
    ComparedFile& operator=(const ComparedFile&) = delete;

    // Call once per object, as a second call would overwrite the open handle. A failed open resets
    // the handle so the destructor has nothing to close; a failed size leaves it open for the
    // destructor.
    [[nodiscard]] WinError open(const char* path) {
        if (const WinError code = platform().open_file(path, Access::Read, m_file)) {
            m_file = kNoHandle;
            return code;
        }
        return platform().get_file_size(m_file, m_size);
    }
    [[nodiscard]] Handle file() const { return m_file; }
    [[nodiscard]] std::uint64_t size() const { return m_size; }

private:
    Handle m_file = kNoHandle;
    std::uint64_t m_size = 0;
};

// Where two pieces of one length first differ, if they do.
std::optional<std::size_t> first_difference(std::span<const std::uint8_t> a,
                                            std::span<const std::uint8_t> b) {
    // Both spans must have the same length, since a's size bounds both reads. The slower search
    // runs only on a piece known to differ: "abcd" against "abXd" gives 2.
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return std::nullopt;
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

}  // namespace

CompareProgressHook::CompareProgressHook(std::function<void(std::uint64_t compared)> note)
    : m_note(std::move(note)), m_previous(g_pCompareProgress) {
    g_pCompareProgress = this;
}

// Hooks must go in the reverse order of their making, or this would bring back a hook out of turn.
CompareProgressHook::~CompareProgressHook() { g_pCompareProgress = m_previous; }

FileComparison compare_files(const char* first, const char* second) {
    FileComparison result{kErrorSuccess, false, 0, 0, 0};
    ComparedFile a;
    if ((result.code = a.open(first)) != kErrorSuccess) return result;
    ComparedFile b;
    if ((result.code = b.open(second)) != kErrorSuccess) return result;
    result.first_size = a.size();
    result.second_size = b.size();
    // Different sizes are not an error: the code stays kErrorSuccess, same is false, and
    // difference stays 0 and means nothing, so a caller has to look at the two sizes first.
    if (a.size() != b.size()) return result;

    // Two empty files give a piece of 0, but the loop below is then never entered, so the zero
    // step does no harm and they count as the same.
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(kComparePiece, a.size()));
    std::vector<std::uint8_t> bytes_a(piece), bytes_b(piece);
    for (std::uint64_t offset = 0; offset < a.size(); offset += piece) {
        // Called before the Ctrl-C check, so an interrupt raised inside the hook stops the compare
        // before this piece is read.
        if (g_pCompareProgress != nullptr) g_pCompareProgress->m_note(offset);
        if (interrupted()) {
            result.code = kErrorCancelled;
            return result;
        }
        // The last piece is cut to what remains: a 10 MiB file is read as 4, 4 and 2 MiB.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece, a.size() - offset));
        const std::span<std::uint8_t> piece_a = std::span(bytes_a).first(count);
        const std::span<std::uint8_t> piece_b = std::span(bytes_b).first(count);
        if ((result.code = read_exactly(a.file(), offset, piece_a)) != kErrorSuccess ||
            (result.code = read_exactly(b.file(), offset, piece_b)) != kErrorSuccess) {
            return result;
        }
        if (const auto differs = first_difference(piece_a, piece_b)) {
            // Turns the place in the piece into a place in the file: index 5 of the second piece
            // is 4194304 + 5 = 4194309.
            result.difference = offset + *differs;
            return result;
        }
    }
    if (g_pCompareProgress != nullptr) g_pCompareProgress->m_note(a.size());
    result.same = true;
    return result;
}

}  // namespace talv
