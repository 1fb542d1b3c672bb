/*
 * Accepts or refuses the held file as the original track by its length and, when it is longer than
 * expected, by what the extra bytes hold. An accepted track is then read for its block CRCs, which
 * are joined into one CRC32. That CRC is printed and handed back, not compared with a known value
 * here. Each refusal comes back as a StepResult with a nonzero exit code.
 */
#include "original_check.h"

#include <algorithm>
#include <array>
#include <span>

#include "common/mapped_file.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "track_crc.h"

namespace talv {

namespace {

// Every raw CD sector starts with this: 00, ten FF, 00.
constexpr std::array<std::uint8_t, 12> aRawSectorSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

using ull = unsigned long long;

// An empty span passes the remainder test, as 0 divides evenly, so the length test is what keeps
// std::equal from reading past the end.
bool is_raw_track(std::span<const std::uint8_t> bytes) {
    return bytes.size() % kRawSectorBytes == 0 && bytes.size() >= aRawSectorSync.size() &&
           std::equal(aRawSectorSync.begin(), aRawSectorSync.end(), bytes.begin());
}

StepResult size_refused(std::uint64_t size) {
    out_printf("The original track \"%s\" is %llu bytes long; it must be %llu bytes (0x%08llx).\n",
               kOriginalTrackPath, static_cast<ull>(size), static_cast<ull>(kOriginalTrackBytes),
               static_cast<ull>(kOriginalTrackBytes));
    return {-1, "the original track has the wrong size"};
}

// The error code itself becomes the exit value, so it must not be kErrorSuccess, or the result
// would not count as stopped.
StepResult unreadable(WinError code) {
    return {static_cast<int>(code),
            "the original track cannot be read (" + windows_error_words(code) + ")"};
}

}  // namespace

StepResult check_original_track(Handle held, std::uint32_t& crc) {
    BlockCrcs blocks;
    return check_original_track(held, crc, blocks);
}

// crc and blocks are written only once the track is accepted; after a refusal they hold what the
// caller put there.
StepResult check_original_track(Handle held, std::uint32_t& crc, BlockCrcs& blocks) {
    MappedFile track;
    const MappedFile::Opened opened = track.open_held(held);
    const MappedFile::Step failed = opened.failed;
    const WinError code = opened.code;
    if (failed == MappedFile::Step::BadSize) {
        // Empty, or past what a CD holds: either way not the track.
        std::uint64_t size = 0;
        // 0 is as good a figure as any here when the size cannot be had.
        if (platform().get_file_size(held, size) != kErrorSuccess) size = 0;
        return size_refused(size);
    }
    if (failed != MappedFile::Step::None) return unreadable(code);

    const std::span<const std::uint8_t> bytes = track.bytes();
    // The raw form is looked for before the length is judged: it spends 2352 bytes on each 2048 of
    // user data, so it would otherwise be refused for its size or its tail, without the advice on
    // saving it again.
    if (bytes.size() != kOriginalTrackBytes) {
        if (is_raw_track(bytes)) {
            out_printf(
                "The original track \"%s\" is a raw CD track: %llu sectors of %llu bytes.\n"
                "The kit needs the 2048 bytes of user data of each sector: save the data track "
                "again as an ISO image of 2048-byte sectors (the guide shows how with the usual "
                "tools).\n",
                kOriginalTrackPath, static_cast<ull>(bytes.size() / kRawSectorBytes),
                static_cast<ull>(kRawSectorBytes));
            return {-1, "the original track has raw 2352-byte sectors, not 2048-byte ones"};
        }
        // A short file must leave here, as subspan below needs an offset within the span.
        if (bytes.size() < kOriginalTrackBytes) return size_refused(bytes.size());
        const auto past = bytes.subspan(kOriginalTrackBytes);
        const auto data =
            std::find_if(past.begin(), past.end(), [](std::uint8_t b) { return b != 0; });
        // One nonzero byte in the tail is enough to refuse; the first one, say at index 3 of the
        // tail, is printed as kOriginalTrackBytes + 3.
        if (data != past.end()) {
            out_printf("The original track holds data past 0x%08llx (at 0x%08llx).\n",
                       static_cast<ull>(kOriginalTrackBytes),
                       static_cast<ull>(kOriginalTrackBytes + (data - past.begin())));
            return size_refused(bytes.size());
        }
        out_printf("Note: the original track is %llu bytes long; the %llu bytes past 0x%08llx are "
                   "all zero (a postgap some rippers keep), so it is accepted.\n",
                   static_cast<ull>(bytes.size()), static_cast<ull>(past.size()),
                   static_cast<ull>(kOriginalTrackBytes));
    }
    // One pass gives the block table and, joined, the very CRC of a plain read.
    blocks = block_crcs(bytes.first(kOriginalTrackBytes));
    // The blocks cover only the first kOriginalTrackBytes bytes, so a track with an accepted zero
    // tail gets the same CRC as one without it.
    crc = joined_crc32(blocks);
    out_printf("Original track: %llu bytes, CRC32 %08x.\n", static_cast<ull>(kOriginalTrackBytes),
               crc);
    return {};
}

}  // namespace talv
