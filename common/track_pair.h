// The original and hackable ISO tracks, opened once, and the views mapped over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform.h"
#include "track_units.h"

namespace talv {

inline constexpr char kOriginalTrackPath[] = "../english-cd/talvoren02.iso.original";
inline constexpr char kHackableTrackPath[] = "../english-cd/talvoren02.iso";
// The original's name in its own folder.
inline constexpr const char* kOriginalTrackName = kOriginalTrackPath + sizeof "../english-cd/" - 1;

// Where a run finds its two tracks. The programs' command lines take no paths, so a run of
// theirs has the fixed ones; talv-edition may point a run at a track it builds aside.
struct TrackPaths {
    std::string original = kOriginalTrackPath;
    std::string hackable = kHackableTrackPath;
    // The original as talv-edition holds it for its whole run: when set, the run maps this
    // file instead of opening `original` again (it could be another file by now) and leaves it
    // open for its owner.
    Handle original_held = kNoHandle;
    // The same for the hackable track, held read-write by talv-edition from its creation to its
    // rename: mapped instead of `hackable`, and left open for its owner.
    Handle hackable_held = kNoHandle;
};

// Both tracks, each file with its mapping. Move-only; closes what it holds when it goes.
class TrackPair {
public:
    TrackPair() = default;
    ~TrackPair() { close(); }
    TrackPair(TrackPair&& other) noexcept;
    TrackPair& operator=(TrackPair&& other) noexcept;
    TrackPair(const TrackPair&) = delete;
    TrackPair& operator=(const TrackPair&) = delete;

    // Opens the original read-only and the hackable read-write, each with its mapping. On
    // failure prints the message for it, closes what it opened and returns the code.
    [[nodiscard]] WinError open(std::uint64_t hackable_max_size, const TrackPaths& paths = {});

    // open() in two halves, for a program that looks at the files before the hackable mapping
    // is created (creating it may grow the file): the original with its mapping and the
    // hackable file, then the hackable mapping. Each prints and closes as open() does.
    [[nodiscard]] WinError open_files(const TrackPaths& paths = {});
    [[nodiscard]] WinError map_hackable(std::uint64_t hackable_max_size);

    // Closes the open handles: hackable mapping, original mapping, hackable file, original file.
    void close();

    std::uint32_t granularity() const { return m_granularity; }
    Handle original_file() const { return m_original_file; }
    Handle original_mapping() const { return m_original_mapping; }
    Handle hackable_file() const { return m_hackable_file; }
    Handle hackable_mapping() const { return m_hackable_mapping; }

private:
    Handle m_original_file = kNoHandle;
    bool m_original_borrowed = false;  // TrackPaths::original_held: its owner closes it
    Handle m_original_mapping = kNoHandle;
    Handle m_hackable_file = kNoHandle;
    bool m_hackable_borrowed = false;  // TrackPaths::hackable_held: its owner closes it
    Handle m_hackable_mapping = kNoHandle;
    std::uint32_t m_granularity = 0;
};

// The two pointers a step works with, indexed the way its pass says: by RAM address (RAM form)
// or by offset from the region start (section form). Reads go through orig(), writes through
// hack(); an index is usable only when contains() says so.
struct WindowPtrs {
    const std::uint8_t* orig_view = nullptr;
    std::uint8_t* hack_view = nullptr;
    std::int64_t first = 0;   // index of the views' first byte
    std::size_t length = 0;   // bytes in each view

    [[nodiscard]] bool contains(std::uint32_t index, std::size_t count) const {
        const std::int64_t at = static_cast<std::int64_t>(index) - first;
        return at >= 0 && static_cast<std::uint64_t>(at) <= length &&
               count <= length - static_cast<std::size_t>(at);
    }
    const std::uint8_t* orig(std::uint32_t index) const { return orig_view + (index - first); }
    std::uint8_t* hack(std::uint32_t index) const { return hack_view + (index - first); }
    std::span<std::uint8_t> hack_span(std::uint32_t index, std::size_t count) const {
        return {hack(index), count};
    }
};

// One byte range of the tracks from region start R aligned down to the granularity: either the
// window (the same range of both tracks) or a single view of one mapping. Move-only. finish()
// releases it and says how that went; the destructor does the same for a view still held, so
// an early return cannot leave it mapped.
class TrackView {
public:
    TrackView() = default;
    // Flushes too: what a failed step wrote stays written.
    ~TrackView() { (void)finish(true); }
    TrackView(TrackView&& other) noexcept;
    TrackView& operator=(TrackView&& other) noexcept;
    TrackView(const TrackView&) = delete;
    TrackView& operator=(const TrackView&) = delete;

    // Maps length bytes of both tracks from R aligned down (original first). Prints nothing;
    // on failure nothing stays mapped.
    [[nodiscard]] WinError map_window(const TrackPair& pair, std::uint32_t region_start,
                                      std::size_t length);

    // Maps misalignment + count bytes of one mapping from R aligned down, so count bytes from R
    // are inside the view.
    [[nodiscard]] WinError map_single(Handle mapping, Access access, std::uint32_t granularity,
                                      std::uint32_t region_start, std::size_t count);

    // Flushes the writable view (when asked), unmaps it, unmaps the read-only view. Where a
    // flush or unmap of the writable view fails it is flushed and unmapped once more, and a
    // failed unmap of the read-only view is tried once more, so nothing keeps a track held.
    // Returns the first failing code; the view is empty afterwards.
    [[nodiscard]] WinError finish(bool flush);

    // pointer + k is ISO offset R + k
    WindowPtrs section() const {
        return {m_read_only, m_writable, -static_cast<std::int64_t>(m_misalignment), m_length};
    }
    // pointer + a is ISO offset R + a - 0x10000
    WindowPtrs ram() const {
        return {m_read_only, m_writable,
                static_cast<std::int64_t>(kRamBase) - static_cast<std::int64_t>(m_misalignment),
                m_length};
    }

    // A single view's bytes from R.
    std::uint8_t* region() const { return base() + m_misalignment; }
    std::size_t region_length() const { return m_length - m_misalignment; }

    const std::uint8_t* original_view() const { return m_read_only; }
    std::uint8_t* hackable_view() const { return m_writable; }
    std::uint32_t region_start() const { return m_region_start; }    // R
    std::uint32_t aligned_start() const { return m_aligned_start; }  // A = R - m
    std::uint32_t misalignment() const { return m_misalignment; }    // m = R mod granularity
    std::size_t length() const { return m_length; }                 // bytes mapped from A

private:
    std::uint8_t* base() const { return m_writable != nullptr ? m_writable : m_read_only; }
    void place(std::uint32_t region_start, std::uint32_t granularity, std::size_t length);

    // A read-only view is never flushed; the window's original view sits here.
    std::uint8_t* m_read_only = nullptr;
    std::uint8_t* m_writable = nullptr;
    std::uint32_t m_region_start = 0;
    std::uint32_t m_aligned_start = 0;
    std::uint32_t m_misalignment = 0;
    std::size_t m_length = 0;
};

// Copies count bytes from the original view to the hackable view at section offset k (ISO
// offset R + k). False, with nothing copied, when the range is not inside the window.
[[nodiscard]] bool copy_original_range(const TrackView& window, std::uint32_t section_offset,
                                       std::size_t count);

// The same over the pointers a step receives, at an index of their form.
[[nodiscard]] bool copy_original_range(const WindowPtrs& window, std::uint32_t index,
                                       std::size_t count);

}  // namespace talv
