#include "track_setup.h"

#include "common/output.h"
#include "common/track_pair.h"
#include "overlay_table.h"
#include "page_writes.h"
#include "remix_loop.h"
#include "video_table.h"

namespace talv {

namespace {

// A hackable track shorter than the original is an interrupted copy: growing it with zeros
// would finish a broken track, so it is refused while nothing has been mapped. 0 or a result.
[[nodiscard]] std::int32_t check_hackable_size(const TrackPair& pair, const TrackPaths& tracks) {
    Platform& os = platform();
    std::uint64_t original = 0;
    std::uint64_t hackable = 0;
    WinError code = os.get_file_size(pair.original_file(), original);
    if (code == kErrorSuccess) code = os.get_file_size(pair.hackable_file(), hackable);
    if (code != kErrorSuccess) {
        out_printf("Windows error %d!\nAborting!", static_cast<int>(code));
        return static_cast<std::int32_t>(code);
    }
    if (hackable < original) {
        out_printf("Hackable ISO track \"%s\" is shorter than the original (%u of %u bytes)!\n"
                   "Aborting!",
                   tracks.hackable.c_str(), static_cast<unsigned>(hackable),
                   static_cast<unsigned>(original));
        return -1;
    }
    return 0;
}

// Every writing run leaves no stale video in the new area past the videos it wrote there, even
// when it stops early. Cleared after the remix, not before, so that a video a re-run writes
// again is compared with itself and its pages stay clean; pages that are 0 already are not
// stored to, and those over a hole (the whole area on a first run) are not even read.
void clear_new_area_from(TrackView& clearing, std::uint32_t from) {
    if (from >= kNewVideoAreaEnd) return;
    std::uint8_t* const view = clearing.hackable_view();
    const std::size_t region_at = clearing.misalignment() + (from - kNewVideoAreaStart);
    (void)clear_nonzero_pages({clearing.region() + (from - kNewVideoAreaStart),
                               kNewVideoAreaEnd - from},
                              view_zero_reads(view, region_at), view_page_store(view, region_at));
}

}  // namespace

std::int32_t remix_track_pair(RemixRun& run) {
    TrackPair pair;
    if (WinError code = pair.open_files(run.tracks)) return static_cast<std::int32_t>(code);
    if (const std::int32_t refused = check_hackable_size(pair, run.tracks)) return refused;
    // The read-write mapping's maximum size grows a shorter hackable track to its final size;
    // a dry run (-test) maps it as it is and changes no byte of it.
    const bool writing = run.options.bWriteVideos != 0;
    if (WinError code = pair.map_hackable(writing ? kRemixedTrackSize : 0)) {
        return static_cast<std::int32_t>(code);
    }
    run.nAllocationGranularity = pair.granularity();

    // Mapped before the remix, so a mapping that cannot be had stops the run before any video.
    TrackView clearing;
    if (writing) {
        constexpr std::uint32_t kNewAreaSize = kNewVideoAreaEnd - kNewVideoAreaStart;
        if (WinError code = clearing.map_single(pair.hackable_mapping(), Access::ReadWrite,
                                                pair.granularity(), kNewVideoAreaStart,
                                                kNewAreaSize)) {
            return static_cast<std::int32_t>(code);
        }
    }
    const std::int32_t result =
        remix_videos(run, pair.original_mapping(), pair.hackable_mapping());
    if (writing) {
        clear_new_area_from(clearing, run.NewAreaWrittenEnd);
        // Not checked: the exit value reports the remix and the overlay update; a mapping that
        // cannot take these zeroes fails them with its own code.
        (void)clearing.finish(true);
    }
    if (result != 0) return result;
    // The overlays may only point at videos that were written.
    if (!writing) return 0;
    return static_cast<std::int32_t>(update_overlay_video_locations(run, pair.hackable_mapping()));
}

std::int32_t run_remix(const MixOptions& options, const TrackPaths& tracks) {
    RemixAreas areas;
    return run_remix(options, tracks, areas);
}

std::int32_t run_remix(const MixOptions& options, const TrackPaths& tracks, RemixAreas& areas) {
    RemixRun run(options, tracks);
    const std::int32_t result = remix_track_pair(run);
    areas = {run.OldVideoArea, run.NewVideoArea};
    return result;
}

}  // namespace talv
