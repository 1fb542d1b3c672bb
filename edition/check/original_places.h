// The places of the original track that the patch run and the remix compare before they write,
// and the overlays' video tables that the remix rewrites, taken from their own tables, so step 1
// can look at all of them at once instead of stopping at the first, as the programs do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/platform.h"
#include "mix/check.h"

namespace talv {

// Bytes from one ISO offset; a check compares only the bits of mask (a jal's target, not its
// opcode).
struct PlaceBytes {
    std::uint32_t iso = 0;
    std::vector<std::uint8_t> expected;  // 1 to 4 bytes, or an overlay's whole video table
    std::vector<std::uint8_t> mask;      // one for each expected byte
};

struct CheckedPlace {
    PlaceBytes bytes;
    std::optional<PlaceBytes> either;  // the place also passes when this holds (video fix)
    // What a default talv-patch run leaves at bytes.iso, where the patch engine writes it.
    std::optional<std::array<std::uint8_t, 4>> patched;
    bool video_table = false;  // an overlay's video-location block, which talv-mix rewrites
    // False where a program writes without comparing (the overlays' tables, the intro slide
    // show's record): the bytes still tell the game's original.
    bool compared = true;
};

// The first size() bytes of a track file, read where they are asked for through
// Platform::read_at: a place's few bytes, or a piece of a range, never the whole track at once.
// The first read that fails is kept, and every read after it fails too: a look at the track
// that asked for several places tells from failure() alone whether what it found can be had.
class TrackReader {
public:
    TrackReader(Handle file, std::uint64_t size) : m_file(file), m_size(size) {}

    [[nodiscard]] std::uint64_t size() const { return m_size; }

    // Fills bytes with the track's from `at`; false when they do not all lie within size()
    // (nothing is read then, and it is no failure) or when a read failed.
    [[nodiscard]] bool read(std::uint64_t at, std::span<std::uint8_t> bytes);

    // kErrorSuccess, or the first failed read's code (kErrorHandleEof: the file ended before
    // size()).
    [[nodiscard]] WinError failure() const { return m_failure; }

private:
    Handle m_file;
    std::uint64_t m_size;
    WinError m_failure = kErrorSuccess;
};

// Every checked place, in ISO order, each once.
[[nodiscard]] std::span<const CheckedPlace> checked_places();

// How a track's places compare, with the figures that tell the likely cause.
struct PlaceComparison {
    int checked = 0;
    int differ = 0;
    std::uint32_t first_differing = 0;  // ISO offset
    int could_show_shift = 0;  // differing places that lie 8 bytes or more into a sector
    int shifted = 0;           // of those, the ones whose bytes sit 8 bytes earlier
    int could_show_patch = 0;  // differing places where talv-patch writes known bytes
    int patched = 0;           // of those, the ones that hold them
    // Differing places that talv-mix writes: the overlays' video tables, the old video area.
    int could_show_remix = 0;
    int remixed = 0;  // of those, the ones that hold what the remix of remixed_videos leaves
};

// Compares the track's bytes (from ISO offset 0) with every place; a place past the end
// differs. Meaningless when a read failed (track.failure()).
[[nodiscard]] PlaceComparison compare_places(TrackReader& track);

// The remix whose writes the track holds, as talv-mix reads it (mix/check.h). None otherwise,
// and when a read failed (track.failure()).
[[nodiscard]] std::optional<RemixedVideos> remixed_videos(TrackReader& track);

}  // namespace talv
