#include "edition/check/original_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <span>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "common/whole_file.h"
#include "edition/check/original_places.h"
#include "edition/run/held_original.h"
#include "edition/run/track_crc.h"

namespace talv {

namespace {

using ull = unsigned long long;

// A whole number of raw sectors, about a megabyte: the piece a scan of the track reads at a
// time, so that every sector start in it has its sync pattern in it too.
constexpr std::uint64_t kScanBytes = 446 * kRawSectorBytes;

// Empty, or past what a CD holds: either way not the track, whatever its bytes.
constexpr std::uint64_t kPastAnyCd = 0x100000000ull;

bool sync_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return at + kSyncPattern.size() <= bytes.size() &&
           std::equal(kSyncPattern.begin(), kSyncPattern.end(), bytes.begin() + at);
}

// The first sector start (a multiple of 2352) with the sync pattern there and at the next
// sector start (or the end), or none: a raw image may begin with audio tracks. None too when
// a read failed (track.failure()).
std::optional<std::uint64_t> raw_sectors_from(TrackReader& track) {
    const std::uint64_t size = track.size();
    std::vector<std::uint8_t> piece;
    std::optional<std::uint64_t> synced;  // the sector start just looked at, when it has it
    for (std::uint64_t from = 0; from + kSyncPattern.size() <= size; from += kScanBytes) {
        piece.resize(static_cast<std::size_t>(std::min(kScanBytes, size - from)));
        if (!track.read(from, piece)) return std::nullopt;
        for (std::uint64_t at = 0; at + kSyncPattern.size() <= piece.size();
             at += kRawSectorBytes) {
            if (!sync_at(piece, at)) {
                synced.reset();
            } else if (synced) {
                return synced;
            } else {
                synced = from + at;
            }
        }
    }
    return synced;  // the last sector start whose pattern fits
}

// Where the first byte that is not zero lies from `from` on, or none (nor when a read failed).
std::optional<std::uint64_t> data_from(TrackReader& track, std::uint64_t from) {
    std::vector<std::uint8_t> piece;
    for (std::uint64_t at = from; at < track.size(); at += kScanBytes) {
        piece.resize(static_cast<std::size_t>(std::min(kScanBytes, track.size() - at)));
        if (!track.read(at, piece)) return std::nullopt;
        const auto data =
            std::find_if(piece.begin(), piece.end(), [](std::uint8_t b) { return b != 0; });
        if (data != piece.end()) return at + static_cast<std::uint64_t>(data - piece.begin());
    }
    return std::nullopt;
}

StepResult raw_refused(ull size, std::uint64_t first_sync) {
    if (first_sync == 0 && size % kRawSectorBytes == 0) {
        out_printf("The original track \"%s\" is a raw CD track: %llu sectors of %llu bytes.\n",
                   kOriginalTrackPath, size / kRawSectorBytes, static_cast<ull>(kRawSectorBytes));
    } else {
        out_printf("The original track \"%s\" is a raw CD image: its sectors of %llu bytes start "
                   "at 0x%08llx (the sector sync pattern), and its %llu bytes are %llu whole "
                   "sectors and %llu bytes more: a whole-disc image of several tracks, or one cut "
                   "short.\n",
                   kOriginalTrackPath, static_cast<ull>(kRawSectorBytes),
                   static_cast<ull>(first_sync), size, size / kRawSectorBytes,
                   size % kRawSectorBytes);
    }
    out_printf("The kit needs the 2048 bytes of user data of each sector: save the data track "
               "again as an ISO image of 2048-byte sectors (the guide shows how with the usual "
               "tools).\n");
    return {-1, "the original track has raw 2352-byte sectors, not 2048-byte ones"};
}

StepResult size_refused(std::uint64_t size) {
    out_printf("The original track \"%s\" is %llu bytes long; it must be %llu bytes (0x%08llx).\n",
               kOriginalTrackPath, static_cast<ull>(size), static_cast<ull>(kOriginalTrackBytes),
               static_cast<ull>(kOriginalTrackBytes));
    return {-1, "the original track has the wrong size"};
}

constexpr char kEditionWhy[] = "the original track is an English edition, not the original";
constexpr char kRemixedWhy[] =
    "the original track is a track talv-mix has already run on, not the original";
constexpr char kAnotherReleaseWhy[] =
    "the original track is another release of the game, or a damaged dump";

// Most of the places it differs at hold what talv-patch writes there.
bool looks_patched(const PlaceComparison& places) {
    return places.could_show_patch > 0 && places.patched * 2 > places.could_show_patch;
}

// Every place it differs at is one talv-mix writes, holding what the remix leaves there.
bool looks_remixed(const PlaceComparison& places) {
    return places.differ > 0 && places.could_show_remix == places.differ &&
           places.remixed == places.differ;
}

void say_english_edition() {
    out_printf("Its checked places hold what talv-patch writes there: it is an English edition "
               "(a track the kit has built), not the game's original. Put the untouched data "
               "track here; talv-edition makes the English track from it.\n");
}

void say_remixed() {
    out_printf("Its checked places hold what talv-mix writes there: talv-mix has already run on "
               "this track (its program overlays point at the videos it rebuilt and packed "
               "anew), so it is not the game's original. Put the untouched data track here; "
               "talv-edition makes the English track from it.\n");
}

// Data past the original's end is what talv-mix adds, or no dump of this release: the track
// is named for what it is, never to be cut, which would keep what the programs wrote.

// A track the kit's own programs wrote: named so, with what to do instead.
std::optional<StepResult> made_by_the_kit(const PlaceComparison& places) {
    if (looks_patched(places)) {
        say_english_edition();
        return StepResult{-1, kEditionWhy};
    }
    if (looks_remixed(places)) {
        say_remixed();
        return StepResult{-1, kRemixedWhy};
    }
    return std::nullopt;
}

// The whole track is compared, so that the video talv-mix put in its new area is looked at too.
StepResult longer_refused(const PlaceComparison& places, std::uint64_t size,
                          std::uint64_t data_at) {
    out_printf("The original track holds data past 0x%08llx (at 0x%08llx).\n",
               static_cast<ull>(kOriginalTrackBytes), static_cast<ull>(data_at));
    out_printf("The original track \"%s\" is %llu bytes long; the game's data track is %llu "
               "bytes (0x%08llx), and a dump of it holds nothing but zeros past that.\n",
               kOriginalTrackPath, static_cast<ull>(size),
               static_cast<ull>(kOriginalTrackBytes), static_cast<ull>(kOriginalTrackBytes));
    if (const auto made = made_by_the_kit(places)) return *made;
    out_printf("Neither patched nor remixed: it is most likely another release of the game (or "
               "a damaged dump), which the kit was not made for. Dump the data track of the "
               "release the kit was made for again, put it here, and compare its CRC32 with the "
               "one players of your edition are given.\n");
    return {-1, kAnotherReleaseWhy};
}

StepResult content_refused(const PlaceComparison& places) {
    out_printf("The original track \"%s\" is not the game's data track: %d of %d checked places "
               "differ (the first at 0x%08x).\n",
               kOriginalTrackPath, places.differ, places.checked, places.first_differing);
    if (const auto made = made_by_the_kit(places)) return *made;
    if (places.could_show_shift > 0 && places.shifted * 2 > places.could_show_shift) {
        out_printf("Its bytes sit 8 bytes early in every sector: the user data was taken from "
                   "offset 24 of each 2352-byte sector (where a mode 2 track has it) instead of "
                   "offset 16 (where this mode 1 track has it). Extract the data track again "
                   "from the raw dump, taking the 2048 bytes from offset 16 of each sector: "
                   "bchunk does so for a track marked MODE1/2352, and the guide (section 1) "
                   "shows the other ways.\n");
        return {-1, "the original track's user data was taken at the wrong offset in each sector"};
    }
    out_printf("Neither shifted nor patched: it is most likely another release of the game (or a "
               "damaged dump), which the kit was not made for. Dump the data track of the "
               "release the kit was made for again, and compare its CRC32 with the one players "
               "of your edition are given.\n");
    return {-1, kAnotherReleaseWhy};
}

}  // namespace

KitMade made_by_the_kit(Handle track) {
    TrackReader reader(track, kOriginalTrackBytes);
    const PlaceComparison places = compare_places(reader);
    if (reader.failure()) return KitMade::Neither;
    if (looks_patched(places)) return KitMade::Edition;
    if (looks_remixed(places)) return KitMade::Remixed;
    return KitMade::Neither;
}

StepResult refuse_track_folder(Handle original) {
    if (!names_file(kOriginalTrackName, original)) return {};
    out_printf("talv-edition was run inside english-cd/, the folder of the tracks: it runs in the "
               "work folder beside english-cd/, which holds text/, bitmaps/, patches/ and "
               "subtitles/. Go there and run it again.\n");
    return {-1, "it was run inside english-cd/, not in the work folder beside it"};
}

OriginalTrackCheck::~OriginalTrackCheck() { m_reader.join(); }

namespace {

// A track whose size is not the original's: named for what it is, or accepted with a note when
// all it has more is a zero postgap. Every read failure stops it with the read's code.
StepResult other_size(TrackReader& track) {
    const std::uint64_t size = track.size();
    const std::optional<std::uint64_t> first_sync = raw_sectors_from(track);
    if (track.failure()) return original_unreadable(track.failure());
    if (first_sync) return raw_refused(size, *first_sync);
    if (size < kOriginalTrackBytes) return size_refused(size);
    if (const auto data = data_from(track, kOriginalTrackBytes)) {
        const PlaceComparison places = compare_places(track);
        if (track.failure()) return original_unreadable(track.failure());
        return longer_refused(places, size, *data);
    }
    if (track.failure()) return original_unreadable(track.failure());
    out_printf("Note: the original track is %llu bytes long; the %llu bytes past 0x%08llx are "
               "all zero (a postgap some rippers keep), so it is accepted.\n",
               static_cast<ull>(size), static_cast<ull>(size - kOriginalTrackBytes),
               static_cast<ull>(kOriginalTrackBytes));
    return {};
}

}  // namespace

StepResult OriginalTrackCheck::begin() {
    std::uint64_t size = 0;
    if (const WinError code = platform().get_file_size(m_original, size)) {
        return original_unreadable(code);
    }
    if (size == 0 || size >= kPastAnyCd) return size_refused(size);
    if (size != kOriginalTrackBytes) {
        TrackReader whole(m_original, size);
        if (const StepResult refused = other_size(whole); refused.stopped()) return refused;
    }
    // The original's own bytes: a postgap holds no video of a remix.
    TrackReader track(m_original, kOriginalTrackBytes);
    const PlaceComparison places = compare_places(track);
    if (track.failure()) return original_unreadable(track.failure());
    if (places.differ != 0) return content_refused(places);
    // One pass gives the block table and, joined, the very CRC of a plain read; a read that
    // fails says why.
    m_pass = whole_file_reads(m_original, kOriginalTrackBytes);
    m_reader.start([this] { m_done = read_block_crcs(std::span(&m_pass, 1)); });
    return {};
}

namespace {

void say_crc(std::uint32_t crc) {
    out_printf("Original track: %llu bytes, CRC32 %08x.\n", static_cast<ull>(kOriginalTrackBytes),
               crc);
}

}  // namespace

StepResult OriginalTrackCheck::end(std::uint32_t& crc, BlockCrcs& blocks) {
    m_reader.join();
    if (m_done.unfinished == 0) return original_unreadable(m_done.code);
    blocks = std::move(m_pass.table);
    crc = joined_crc32(blocks);
    say_crc(crc);
    return {};
}

}  // namespace talv
