// The original and hackable ISO tracks, opened once, and the windows mapped over both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform.h"
#include "track_units.h"

namespace talv {

inline constexpr char kOriginalTrackPath[] = "../english-cd/talvoren02.iso.original";
inline constexpr char kHackableTrackPath[] = "../english-cd/talvoren02.iso";

struct TrackPair {
    Handle original_file = kNoHandle;
    Handle original_mapping = kNoHandle;
    Handle hackable_file = kNoHandle;
    Handle hackable_mapping = kNoHandle;
    std::uint32_t granularity = 0;
};

// The two pointers a step works with, indexed the way its pass says: by RAM address (RAM form)
// or by offset from the region start (section form). Reads go through orig(), writes through
// hack(); an index is usable only when contains() says so.
struct WindowPtrs {
    const std::uint8_t* orig_view = nullptr;
    std::uint8_t* hack_view = nullptr;
    std::int64_t first = 0;   // index of the views' first byte
    std::size_t length = 0;   // bytes in each view

    bool contains(std::uint32_t index, std::size_t count) const {
        const std::int64_t at = static_cast<std::int64_t>(index) - first;
        return at >= 0 && static_cast<std::uint64_t>(at) <= length &&
               count <= length - static_cast<std::size_t>(at);
    }
    const std::uint8_t* orig(std::uint32_t index) const { return orig_view + (index - first); }
    std::uint8_t* hack(std::uint32_t index) const { return hack_view + (index - first); }
    std::span<const std::uint8_t> orig_span(std::uint32_t index, std::size_t count) const {
        return {orig(index), count};
    }
    std::span<std::uint8_t> hack_span(std::uint32_t index, std::size_t count) const {
        return {hack(index), count};
    }
};

// The same byte range of both tracks, from region start R aligned down to the granularity.
struct MappedWindow {
    std::uint8_t* original_view = nullptr;
    std::uint8_t* hackable_view = nullptr;
    std::uint32_t region_start = 0;   // R
    std::uint32_t aligned_start = 0;  // A = R - m
    std::uint32_t misalignment = 0;   // m = R mod G
    std::size_t length = 0;           // bytes mapped from A

    // pointer + k is ISO offset R + k
    WindowPtrs section() const {
        return {original_view, hackable_view, -static_cast<std::int64_t>(misalignment), length};
    }
    // pointer + a is ISO offset R + a - 0x10000
    WindowPtrs ram() const {
        return {original_view, hackable_view,
                static_cast<std::int64_t>(kRamBase) - static_cast<std::int64_t>(misalignment),
                length};
    }
};

// Opens the original read-only and the hackable read-write, each with its mapping. On failure
// prints the message for it, closes what it opened and returns the code.
WinError open_track_pair(std::uint64_t hackable_max_size, TrackPair& pair);

// open_track_pair in two halves, for a program that looks at the files before the hackable
// mapping is created (creating it may grow the file): the original with its mapping and the
// hackable file, then the hackable mapping. Each prints and closes as open_track_pair does.
[[nodiscard]] WinError open_track_files(TrackPair& pair);
[[nodiscard]] WinError map_hackable_track(std::uint64_t hackable_max_size, TrackPair& pair);

// Maps length bytes of both tracks from R aligned down. Prints nothing.
WinError map_window(const TrackPair& pair, std::uint32_t region_start, std::size_t length,
                    MappedWindow& window);

// Copies count bytes from the original view to the hackable view at section offset k (ISO
// offset R + k). False, with nothing copied, when the range is not inside the window.
bool copy_original_range(const MappedWindow& window, std::uint32_t section_offset,
                         std::size_t count);

// The same over the pointers a step receives, at an index of their form.
bool copy_original_range(const WindowPtrs& window, std::uint32_t index, std::size_t count);

// Flushes the hackable view, then unmaps it and the original view. On a failure the clean-up
// runs (what it can flush is flushed, the pair is closed) and the first code is returned.
WinError unmap_window(TrackPair& pair, MappedWindow& window);

// After a failure while a window is mapped: flush and unmap the hackable view (so what was
// written stays written), unmap the original view, close the pair.
void release_after_failure(TrackPair& pair, MappedWindow& window);

// Closes the open handles: hackable mapping, original mapping, hackable file, original file.
void close_track_pair(TrackPair& pair);

// A view of one track only (the remixer's windows). region points at ISO offset R.
struct SingleView {
    std::uint8_t* view = nullptr;
    std::uint32_t aligned_start = 0;
    std::uint32_t misalignment = 0;
    std::size_t length = 0;  // bytes mapped from the aligned start

    std::uint8_t* region() const { return view + misalignment; }
    std::size_t region_length() const { return length - misalignment; }
};

// Maps misalignment + count bytes of one mapping from R aligned down, so count bytes from R
// are inside the view.
WinError map_single_view(const TrackPair& pair, Handle mapping, Access access,
                         std::uint32_t region_start, std::size_t count, SingleView& view);

// Flushes (when asked) and unmaps; a failed unmap is tried once more. Returns the first
// failing code.
WinError unmap_single_view(SingleView& view, bool flush);

}  // namespace talv
