/*
 * Splits the data track's user data at the original's length: bytes before it are written to a
 * draft or compared with the track already there, bytes after it are searched for the first
 * non-zero one. begin() picks between writing and comparing, and m_there carries that choice
 * through the later calls. take() then needs the pieces in order and without gaps, since m_taken
 * is the only record of position. Differences and postgap data are kept as offsets, with
 * UINT64_MAX for none, and become a refusal in finish(). commit() comes last, after finish() has
 * passed.
 */
#include "edition/dump/original_from_dump.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/positional_read.h"
#include "common/track_pair.h"
#include "common/track_units.h"
#include "edition/run/edition_paths.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

using ull = unsigned long long;

// Read from the original there to compare with: as large as the pieces the dump's reader gives.
constexpr std::size_t kComparePiece = std::size_t{1} << 20;

// The offset counts user data bytes, not bytes of the dump's files. The longest text, with a
// 20-digit sector and 16 hex digits, takes 53 characters, so it fits the buffer.
std::string sector_words(std::uint64_t offset) {
    char words[96];
    std::snprintf(words, sizeof words, "sector %llu (byte 0x%08llx)",
                  static_cast<ull>(offset / kSectorSize), static_cast<ull>(offset));
    return words;
}

}  // namespace

OriginalFromDump::OriginalFromDump(std::uint64_t original_bytes)
    : m_size(original_bytes),
      m_draft(kOriginalDraftPath, std::string("The unfinished original \"") +
                                      kOriginalDraftPath + "\" was removed.\n") {}

OriginalFromDump::~OriginalFromDump() {
    // Read-only: a failed close loses nothing.
    if (m_there != kNoHandle) (void)platform().close_handle(m_there);
}

StepResult OriginalFromDump::begin() {
    const WinError held = platform().hold_file(kOriginalTrackPath, m_there);
    if (held == kErrorSuccess) {
        if (const WinError code = platform().get_file_size(m_there, m_thereSize)) {
            return {static_cast<int>(code), "the original track there cannot be read (" +
                                                error_words(code) + ")"};
        }
        return {};
    }
    // writes() tests this handle, so it must be empty after any failed hold.
    m_there = kNoHandle;
    // Only a missing file leads to a new draft; a track that exists but cannot be held stops the
    // run.
    if (held != kErrorFileNotFound) {
        return {static_cast<int>(held),
                "the original track there cannot be read (" + error_words(held) + ")"};
    }
    const NewFileResult made = m_draft.create(kNoHandle);
    if (made.code == kErrorSuccess) return {};
    say_not_created(kOriginalDraftPath, made);
    return {static_cast<int>(made.code), std::string("\"") + kOriginalDraftPath +
                                             "\" cannot be made (" + not_created_words(made) +
                                             ")"};
}

// Reads at m_taken, which take() moves only after this returns. Once a difference is known nothing
// more is read, so the first offset stands.
WinError OriginalFromDump::compare(std::span<const std::uint8_t> user) {
    std::vector<std::uint8_t> there(std::min(user.size(), kComparePiece));
    std::uint64_t at = m_taken;
    while (!user.empty() && m_firstDiffering == UINT64_MAX) {
        if (at >= m_thereSize) {
            m_firstDiffering = at;  // the one there ends before the dump's original does
            break;
        }
        // Bounded by the file's end too, so read_exactly is never asked for bytes past it; a
        // shorter file is caught on the next pass.
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::uint64_t>({user.size(), there.size(), m_thereSize - at}));
        if (const WinError code = read_exactly(m_there, at, std::span(there).first(count))) {
            return code;
        }
        const auto end = user.begin() + static_cast<std::ptrdiff_t>(count);
        const auto differ = std::mismatch(user.begin(), end, there.begin());
        if (differ.first != end) {
            m_firstDiffering = at + static_cast<std::uint64_t>(differ.first - user.begin());
        }
        at += count;
        user = user.subspan(count);
    }
    return kErrorSuccess;
}

// After a failure m_taken has not moved, although part of the piece may be written.
WinError OriginalFromDump::take(std::span<const std::uint8_t> user) {
    // The original's share of the piece, then the postgap's.
    const std::size_t own = static_cast<std::size_t>(std::min<std::uint64_t>(
        user.size(), m_size - std::min(m_taken, m_size)));
    const std::span<const std::uint8_t> original = user.first(own);
    const std::span<const std::uint8_t> postgap = user.subspan(own);
    if (!original.empty()) {
        const WinError code = writes() ? m_draft.write(original) : compare(original);
        if (code != kErrorSuccess) return code;
    }
    if (m_firstPostgapData == UINT64_MAX) {
        const auto data = std::find_if(postgap.begin(), postgap.end(),
                                       [](std::uint8_t b) { return b != 0; });
        if (data != postgap.end()) {
            m_firstPostgapData = m_taken + own + static_cast<std::uint64_t>(data - postgap.begin());
        }
    }
    // Moved last: the offsets above are counted from the start of the piece.
    m_taken += user.size();
    return kErrorSuccess;
}

StepResult OriginalFromDump::finish() {
    if (m_taken < m_size) {
        return {-1, "the dump's data track holds " + std::to_string(m_taken) +
                        " bytes of user data, less than the original's " +
                        std::to_string(m_size) +
                        ": it is not the data track the kit was made for"};
    }
    if (m_firstPostgapData != UINT64_MAX) {
        // Closed so the draft can be read by its name; the refusal stands whatever the close
        // returns.
        if (writes()) (void)m_draft.close();  // removed with the run, read before that
        return {-1, "the dump's data track holds data past the original's " +
                        std::to_string(m_size) + " bytes, at " +
                        sector_words(m_firstPostgapData) +
                        ": it is not the data track the kit was made for"};
    }
    // compare() sees no byte past m_size, so a longer file with an equal beginning shows only in
    // its size.
    if (!writes() && m_firstDiffering == UINT64_MAX && m_thereSize != m_size) {
        m_firstDiffering = m_size;  // the one there goes on past the original
    }
    if (!writes() && m_firstDiffering != UINT64_MAX) {
        return {-1, std::string("the original track \"") + kOriginalTrackPath +
                        "\" there is not the dump's data track: they differ from " +
                        sector_words(m_firstDiffering) +
                        "; move it away to take the dump's, or give the dump it came from"};
    }
    if (writes()) {
        // A failed close refuses the draft before commit() can name it.
        if (const WinError code = m_draft.close()) {
            return {static_cast<int>(code), std::string("\"") + kOriginalDraftPath +
                                                "\" could not be written (" +
                                                error_words(code) + ")"};
        }
    }
    return {};
}

WinError OriginalFromDump::commit() {
    if (!writes()) return kErrorSuccess;
    return m_draft.commit(kOriginalTrackPath);
}

}  // namespace talv
