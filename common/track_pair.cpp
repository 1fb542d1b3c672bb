/*
 * Opens the two tracks or borrows handles already held, creates a mapping on each, and lays
 * aligned views over those mappings so that bytes can be copied from the original to the hackable
 * track. A pair has to be open before a window is mapped, because the window takes both mapping
 * handles and the granularity from it. Failures travel up as codes; the pair prints a message for
 * them, the views do not. Releasing resets the handles and pointers, so it can be repeated, and
 * opening, mapping and move assignment release first.
 */
#include "track_pair.h"

#include <cstring>
#include <utility>

#include "output.h"

namespace talv {

namespace {

void close_if_open(Handle& handle) {
    if (handle != kNoHandle) {
        // Nothing is left to do for a handle that will not close; the run's result stands.
        (void)platform().close_handle(handle);
        handle = kNoHandle;
    }
}

}  // namespace

// The borrowed flags move with their handles; a lost flag would make this pair close a file that
// belongs to another owner. The source keeps no handle, so its destructor closes nothing.
TrackPair::TrackPair(TrackPair&& other) noexcept
    : m_original_file(std::exchange(other.m_original_file, kNoHandle)),
      m_original_borrowed(std::exchange(other.m_original_borrowed, false)),
      m_original_mapping(std::exchange(other.m_original_mapping, kNoHandle)),
      m_hackable_file(std::exchange(other.m_hackable_file, kNoHandle)),
      m_hackable_borrowed(std::exchange(other.m_hackable_borrowed, false)),
      m_hackable_mapping(std::exchange(other.m_hackable_mapping, kNoHandle)),
      m_granularity(other.m_granularity) {}

TrackPair& TrackPair::operator=(TrackPair&& other) noexcept {
    if (this != &other) {
        close();
        m_original_file = std::exchange(other.m_original_file, kNoHandle);
        m_original_borrowed = std::exchange(other.m_original_borrowed, false);
        m_original_mapping = std::exchange(other.m_original_mapping, kNoHandle);
        m_hackable_file = std::exchange(other.m_hackable_file, kNoHandle);
        m_hackable_borrowed = std::exchange(other.m_hackable_borrowed, false);
        m_hackable_mapping = std::exchange(other.m_hackable_mapping, kNoHandle);
        m_granularity = other.m_granularity;
    }
    return *this;
}

WinError TrackPair::open(std::uint64_t hackable_max_size, const TrackPaths& paths) {
    if (WinError code = open_files(paths)) return code;
    return map_hackable(hackable_max_size);
}

WinError TrackPair::open_files(const TrackPaths& paths) {
    Platform& os = platform();
    // A pair opened a second time lets go of its earlier handles here, before they are
    // overwritten.
    close();
    m_granularity = os.allocation_granularity();

    if (paths.original_held != kNoHandle) {
        m_original_file = paths.original_held;
        m_original_borrowed = true;
    } else if (WinError code = os.open_file(paths.original.c_str(), Access::Read,
                                            m_original_file)) {
        out_printf("Unable to open original ISO track \"%s\" for reading!\nAborting!",
                   paths.original.c_str());
        // Blanked so that a later close() skips it. Nothing else is held yet, so this path needs
        // no close() of its own.
        m_original_file = kNoHandle;
        return code;
    }
    if (WinError code = os.create_mapping(m_original_file, Access::Read, 0, m_original_mapping)) {
        out_printf("Windows error %d!\nAborting!", static_cast<int>(code));
        m_original_mapping = kNoHandle;
        close();
        return code;
    }
    if (paths.hackable_held != kNoHandle) {
        m_hackable_file = paths.hackable_held;
        m_hackable_borrowed = true;
    } else if (WinError code = os.open_file(paths.hackable.c_str(), Access::ReadWrite,
                                            m_hackable_file)) {
        out_printf("Unable to open hackable ISO track \"%s\" for writing!\nAborting!",
                   paths.hackable.c_str());
        m_hackable_file = kNoHandle;
        close();
        return code;
    }
    return kErrorSuccess;
}

// Needs the hackable file left by open_files(). A failure closes the whole pair, the original
// included, so another attempt has to start from open_files().
WinError TrackPair::map_hackable(std::uint64_t hackable_max_size) {
    if (WinError code = platform().create_mapping(m_hackable_file, Access::ReadWrite,
                                                  hackable_max_size, m_hackable_mapping)) {
        out_printf("Windows error %d!\nAborting!", static_cast<int>(code));
        m_hackable_mapping = kNoHandle;
        close();
        return code;
    }
    return kErrorSuccess;
}

void TrackPair::close() {
    close_if_open(m_hackable_mapping);
    close_if_open(m_original_mapping);
    // The mappings above are the pair's own and are closed even over borrowed files. A borrowed
    // file handle is blanked first, which makes close_if_open() pass over it, and the flag is
    // cleared so that a file opened later through this pair does get closed.
    if (m_hackable_borrowed) {
        m_hackable_file = kNoHandle;
        m_hackable_borrowed = false;
    }
    close_if_open(m_hackable_file);
    if (m_original_borrowed) {
        m_original_file = kNoHandle;
        m_original_borrowed = false;
    }
    close_if_open(m_original_file);
}

TrackView::TrackView(TrackView&& other) noexcept
    : m_read_only(std::exchange(other.m_read_only, nullptr)),
      m_writable(std::exchange(other.m_writable, nullptr)),
      m_region_start(std::exchange(other.m_region_start, 0)),
      m_aligned_start(std::exchange(other.m_aligned_start, 0)),
      m_misalignment(std::exchange(other.m_misalignment, 0)),
      m_length(std::exchange(other.m_length, 0)) {}

TrackView& TrackView::operator=(TrackView&& other) noexcept {
    if (this != &other) {
        (void)finish(true);  // as the destructor would
        m_read_only = std::exchange(other.m_read_only, nullptr);
        m_writable = std::exchange(other.m_writable, nullptr);
        // The view left behind is empty, as finish() leaves one.
        m_region_start = std::exchange(other.m_region_start, 0);
        m_aligned_start = std::exchange(other.m_aligned_start, 0);
        m_misalignment = std::exchange(other.m_misalignment, 0);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

void TrackView::place(std::uint32_t region_start, std::uint32_t granularity,
                      std::size_t length) {
    // With region_start 0x12345 and granularity 0x10000 the misalignment is 0x2345 and the aligned
    // start 0x10000. The granularity must not be zero, since it is the divisor.
    m_region_start = region_start;
    m_misalignment = region_start % granularity;
    m_aligned_start = region_start - m_misalignment;
    m_length = length;
}

// length counts from the aligned start, not from region_start: at 0x12345 with granularity
// 0x10000, a length of 0x20000 leaves 0x1DCBB bytes from region_start on.
WinError TrackView::map_window(const TrackPair& pair, std::uint32_t region_start,
                               std::size_t length) {
    Platform& os = platform();
    (void)finish(true);
    const std::uint32_t a = region_start - region_start % pair.granularity();
    std::uint8_t* original = nullptr;
    if (WinError code = os.map_view(pair.original_mapping(), Access::Read, a, length, original)) {
        return code;
    }
    // Stored before the second view is tried, so that finish(false) below can find and unmap it.
    m_read_only = original;
    std::uint8_t* hackable = nullptr;
    if (WinError code = os.map_view(pair.hackable_mapping(), Access::ReadWrite, a, length,
                                    hackable)) {
        // The refused view's code is the one to report.
        (void)finish(false);
        return code;
    }
    m_writable = hackable;
    place(region_start, pair.granularity(), length);
    return kErrorSuccess;
}

WinError TrackView::map_single(Handle mapping, Access access, std::uint32_t granularity,
                               std::uint32_t region_start, std::size_t count) {
    (void)finish(true);
    // count is measured from region_start, so the misalignment is added: for region_start 0x12345,
    // granularity 0x10000 and count 0x100, 0x2445 bytes are mapped from 0x10000.
    const std::uint32_t m = region_start % granularity;
    std::uint8_t* view = nullptr;
    if (WinError code = platform().map_view(mapping, access, region_start - m, m + count, view)) {
        return code;
    }
    (access == Access::Read ? m_read_only : m_writable) = view;
    place(region_start, granularity, m + count);
    return kErrorSuccess;
}

WinError TrackView::finish(bool flush) {
    Platform& os = platform();
    WinError first = kErrorSuccess;
    if (m_writable != nullptr) {
        if (flush) first = os.flush_view(m_writable);
        // After a failed flush the unmap is left to the block below, which flushes once more
        // before it.
        if (first == kErrorSuccess) first = os.unmap_view(m_writable);
        if (first != kErrorSuccess) {
            // A view left mapped keeps the track held, and what was written must still reach
            // it: flush and unmap once more; the first failure is the one reported.
            if (flush) (void)os.flush_view(m_writable);
            (void)os.unmap_view(m_writable);
        }
        // Dropped even if the second try failed, so the destructor does not touch this view again.
        m_writable = nullptr;
    }
    if (m_read_only != nullptr) {
        const WinError unmapped = os.unmap_view(m_read_only);
        if (unmapped != kErrorSuccess) (void)os.unmap_view(m_read_only);  // once more, as above
        if (first == kErrorSuccess) first = unmapped;
        m_read_only = nullptr;
    }
    m_region_start = m_aligned_start = m_misalignment = 0;
    m_length = 0;
    return first;
}

bool copy_original_range(const TrackView& window, std::uint32_t section_offset,
                         std::size_t count) {
    return copy_original_range(window.section(), section_offset, count);
}

bool copy_original_range(const WindowPtrs& window, std::uint32_t index, std::size_t count) {
    // Checked before any pointer is formed. With misalignment 0x2345 and length 0x20000 in section
    // form, index 0x1DCB0 has 0xB bytes left, so a count of 0xB is copied and 0xC is refused. Only
    // the range is checked: both views must be mapped, which map_single() does not provide.
    if (!window.contains(index, count)) return false;
    std::memmove(window.hack(index), window.orig(index), count);
    return true;
}

}  // namespace talv
