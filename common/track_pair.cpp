#include "track_pair.h"

#include <cstring>

#include "output.h"

namespace talv {

namespace {

void close_if_open(Handle& handle) {
    if (handle != kNoHandle) {
        platform().close_handle(handle);
        handle = kNoHandle;
    }
}

}  // namespace

WinError open_track_pair(std::uint64_t hackable_max_size, TrackPair& pair) {
    if (WinError code = open_track_files(pair)) return code;
    return map_hackable_track(hackable_max_size, pair);
}

WinError open_track_files(TrackPair& pair) {
    Platform& os = platform();
    pair = TrackPair{};
    pair.granularity = os.allocation_granularity();

    if (WinError code = os.open_file(kOriginalTrackPath, Access::Read, pair.original_file)) {
        out_printf("Unable to open original ISO track \"%s\" for reading!\nAborting!",
                   kOriginalTrackPath);
        pair.original_file = kNoHandle;
        return code;
    }
    if (WinError code = os.create_mapping(pair.original_file, Access::Read, 0,
                                          pair.original_mapping)) {
        out_printf("Windows error %d!\nAborting!", static_cast<int>(code));
        pair.original_mapping = kNoHandle;
        close_track_pair(pair);
        return code;
    }
    if (WinError code = os.open_file(kHackableTrackPath, Access::ReadWrite, pair.hackable_file)) {
        out_printf("Unable to open hackable ISO track \"%s\" for writing!\nAborting!",
                   kHackableTrackPath);
        pair.hackable_file = kNoHandle;
        close_track_pair(pair);
        return code;
    }
    return kErrorSuccess;
}

WinError map_hackable_track(std::uint64_t hackable_max_size, TrackPair& pair) {
    if (WinError code = platform().create_mapping(pair.hackable_file, Access::ReadWrite,
                                                  hackable_max_size, pair.hackable_mapping)) {
        out_printf("Windows error %d!\nAborting!", static_cast<int>(code));
        pair.hackable_mapping = kNoHandle;
        close_track_pair(pair);
        return code;
    }
    return kErrorSuccess;
}

WinError map_window(const TrackPair& pair, std::uint32_t region_start, std::size_t length,
                    MappedWindow& window) {
    Platform& os = platform();
    window = MappedWindow{};
    const std::uint32_t m = region_start % pair.granularity;
    const std::uint32_t a = region_start - m;

    std::uint8_t* original = nullptr;
    if (WinError code = os.map_view(pair.original_mapping, Access::Read, a, length, original)) {
        return code;
    }
    std::uint8_t* hackable = nullptr;
    if (WinError code = os.map_view(pair.hackable_mapping, Access::ReadWrite, a, length,
                                    hackable)) {
        os.unmap_view(original);
        return code;
    }
    window.original_view = original;
    window.hackable_view = hackable;
    window.region_start = region_start;
    window.aligned_start = a;
    window.misalignment = m;
    window.length = length;
    return kErrorSuccess;
}

bool copy_original_range(const MappedWindow& window, std::uint32_t section_offset,
                         std::size_t count) {
    return copy_original_range(window.section(), section_offset, count);
}

bool copy_original_range(const WindowPtrs& window, std::uint32_t index, std::size_t count) {
    if (!window.contains(index, count)) return false;
    std::memmove(window.hack(index), window.orig(index), count);
    return true;
}

WinError unmap_window(TrackPair& pair, MappedWindow& window) {
    Platform& os = platform();
    if (WinError code = os.flush_view(window.hackable_view)) {
        release_after_failure(pair, window);
        return code;
    }
    if (WinError code = os.unmap_view(window.hackable_view)) {
        // The view stays mapped after a failed unmap; the clean-up tries once more.
        release_after_failure(pair, window);
        return code;
    }
    window.hackable_view = nullptr;
    if (WinError code = os.unmap_view(window.original_view)) {
        os.unmap_view(window.original_view);
        window.original_view = nullptr;
        close_track_pair(pair);
        return code;
    }
    window.original_view = nullptr;
    return kErrorSuccess;
}

void release_after_failure(TrackPair& pair, MappedWindow& window) {
    Platform& os = platform();
    if (window.hackable_view != nullptr) {
        os.flush_view(window.hackable_view);
        os.unmap_view(window.hackable_view);
        window.hackable_view = nullptr;
    }
    if (window.original_view != nullptr) {
        os.unmap_view(window.original_view);
        window.original_view = nullptr;
    }
    close_track_pair(pair);
}

void close_track_pair(TrackPair& pair) {
    close_if_open(pair.hackable_mapping);
    close_if_open(pair.original_mapping);
    close_if_open(pair.hackable_file);
    close_if_open(pair.original_file);
}

WinError map_single_view(const TrackPair& pair, Handle mapping, Access access,
                         std::uint32_t region_start, std::size_t count, SingleView& view) {
    view = SingleView{};
    const std::uint32_t m = region_start % pair.granularity;
    std::uint8_t* base = nullptr;
    if (WinError code = platform().map_view(mapping, access, region_start - m, m + count, base)) {
        return code;
    }
    view.view = base;
    view.aligned_start = region_start - m;
    view.misalignment = m;
    view.length = m + count;
    return kErrorSuccess;
}

WinError unmap_single_view(SingleView& view, bool flush) {
    if (view.view == nullptr) return kErrorSuccess;
    Platform& os = platform();
    WinError first = kErrorSuccess;
    if (flush) first = os.flush_view(view.view);
    const WinError unmapped = os.unmap_view(view.view);
    // A failed unmap leaves the view mapped, and with it the track held: try once more, as
    // a window's original view is, so the pair can still be closed for good.
    if (unmapped != kErrorSuccess) os.unmap_view(view.view);
    if (first == kErrorSuccess) first = unmapped;
    view = SingleView{};
    return first;
}

}  // namespace talv
