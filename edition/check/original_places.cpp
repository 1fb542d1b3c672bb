/*
 * Builds one sorted table of byte places from the records of the patch and the remix, then
 * measures a track against it. A place that passes is only counted; one that differs is tested for
 * three causes: data shifted within its sector, patch output and remix output. The causes are
 * counted independently, so one place can count for several. The reads share one TrackReader,
 * whose first failure makes the later ones fail, so the counts mean something only while failure()
 * is clear.
 */
#include "edition/check/original_places.h"

#include <algorithm>
#include <tuple>

#include "common/positional_read.h"
#include "common/track_units.h"
#include "mix/check.h"
#include "patch/check.h"

namespace talv {

namespace {

// User data taken from offset 24 of each raw sector instead of 16: every byte sits 8 early.
constexpr std::uint32_t kModeShift = 8;

PlaceBytes place_bytes(const PatchPlaceBytes& bytes) {
    return {bytes.iso, bytes.expected, bytes.mask};
}

// What talv-patch compares, with what it writes where its engine does.
void add_patch_places(std::vector<CheckedPlace>& places) {
    for (const PatchCheckedPlace& place : patch_checked_places()) {
        std::optional<PlaceBytes> either;
        if (place.either) either = place_bytes(*place.either);
        places.push_back(
            {place_bytes(place.bytes), either, place.patched, false, place.compared});
    }
}

// The start of each video, which talv-mix compares, and the overlays' video tables, which it
// rewrites.
void add_mix_places(std::vector<CheckedPlace>& places) {
    for (const MixCheckedPlace& place : mix_checked_places()) {
        // A mask of all ones makes holds() compare every bit of the record.
        const std::vector<std::uint8_t> every_bit(place.expected.size(), 0xFF);
        places.push_back({{place.iso, place.expected, every_bit}, std::nullopt, std::nullopt,
                          place.video_table, !place.video_table});
    }
}

// Only the presence of an alternative is part of the key, so a place that has one is never merged
// with a place that has none.
auto key_of(const CheckedPlace& place) {
    const PlaceBytes& b = place.bytes;
    return std::tuple(b.iso, b.expected, b.mask, place.either.has_value());
}

std::vector<CheckedPlace> build_places() {
    std::vector<CheckedPlace> places;
    add_patch_places(places);
    add_mix_places(places);
    // Two records that compare the same bytes are one place (the later one's writes win).
    std::stable_sort(places.begin(), places.end(), [](const CheckedPlace& a, const CheckedPlace& b) {
        // The sort is stable, so among equal keys the patch records stay ahead of the mix records,
        // and the merge below sees them in that order.
        return key_of(a) < key_of(b);
    });
    std::vector<CheckedPlace> unique;
    for (const CheckedPlace& place : places) {
        if (!unique.empty() && key_of(unique.back()) == key_of(place)) {
            if (place.patched) unique.back().patched = place.patched;
            // One comparing record is enough to mark the merged place as compared.
            unique.back().compared = unique.back().compared || place.compared;
            continue;
        }
        unique.push_back(place);
    }
    return unique;
}

bool holds(TrackReader& track, std::span<const std::uint8_t> expected,
           std::span<const std::uint8_t> mask, std::uint32_t at) {
    std::vector<std::uint8_t> here(expected.size());
    if (!track.read(at, here)) return false;
    // Bits outside the mask may differ: 0x0D against 0x0C under mask 0xFC passes, since the XOR of
    // 0x01 is masked away.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (((here[i] ^ expected[i]) & mask[i]) != 0) return false;
    }
    return true;
}

bool holds(TrackReader& track, const PlaceBytes& place, std::uint32_t at) {
    return holds(track, place.expected, place.mask, at);
}

bool passes(TrackReader& track, const CheckedPlace& place) {
    // The alternative has its own offset, which need not be that of the main bytes.
    return holds(track, place.bytes, place.bytes.iso) ||
           (place.either && holds(track, *place.either, place.either->iso));
}

}  // namespace

bool TrackReader::read(std::uint64_t at, std::span<std::uint8_t> bytes) {
    // Testing at > m_size first keeps the subtraction from wrapping. A range outside the track
    // leaves m_failure untouched, so later reads still work.
    if (m_failure != kErrorSuccess || at > m_size || bytes.size() > m_size - at) return false;
    m_failure = read_exactly(m_file, at, bytes);
    return m_failure == kErrorSuccess;
}

std::optional<RemixedVideos> remixed_videos(TrackReader& track) {
    return remixed_videos(
        [&track](std::uint64_t at, std::span<std::uint8_t> into) { return track.read(at, into); },
        track.size());
}

std::span<const CheckedPlace> checked_places() {
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<CheckedPlace> aCheckedPlaces = build_places();
    return aCheckedPlaces;
}

PlaceComparison compare_places(TrackReader& track) {
    static constexpr std::array<std::uint8_t, 4> aEveryBit = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::optional<RemixedVideos> remix = remixed_videos(track);
    PlaceComparison result;
    for (const CheckedPlace& place : checked_places()) {
        ++result.checked;
        if (passes(track, place)) continue;
        // The table is in ISO order, so the first place to differ is also the lowest.
        if (result.differ++ == 0) result.first_differing = place.bytes.iso;

        const PlaceBytes& bytes = place.bytes;
        const std::size_t count = bytes.expected.size();
        const std::uint32_t in_sector = bytes.iso % kSectorSize;
        // A place 16 bytes into its sector is looked for at 8; one at 4 would land in the sector
        // before, so it cannot show the shift.
        if (in_sector >= kModeShift && in_sector + count <= kSectorSize) {
            ++result.could_show_shift;
            if (holds(track, bytes, bytes.iso - kModeShift)) ++result.shifted;
        }
        if (place.patched) {
            ++result.could_show_patch;
            // first(count) needs a place of at most four bytes, the size of both arrays.
            if (holds(track, std::span(*place.patched).first(count),
                      std::span(aEveryBit).first(count), bytes.iso)) {
                ++result.patched;
            }
        }
        // Widened to 64 bits so that the sum cannot wrap.
        const std::uint64_t end = std::uint64_t{bytes.iso} + count;
        const bool in_old_area = bytes.iso >= kOldVideoAreaStart && end <= kOldVideoAreaEnd;
        if (place.video_table || in_old_area) {
            ++result.could_show_remix;
            // The bytes are not compared here: a video table counts once a remix was recognised,
            // an old-area place only if it ends by that remix's old_area_end.
            if (remix && (place.video_table || end <= remix->old_area_end)) ++result.remixed;
        }
    }
    return result;
}

}  // namespace talv
