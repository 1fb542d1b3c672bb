#include "built_track_check.h"

#include <array>
#include <utility>

#include "held_original.h"

namespace talv {

BuiltTrackCheck check_built_track(const char* path, TrackMeasure built, Handle held,
                                  std::uint32_t step1_crc) {
    if (const WinError code = built.open(path)) return {{code, 0, 0}, {}};
    OriginalRecheck original;
    if (StepResult opened = original.open(held); opened.stopped()) {
        // The built track is measured all the same, as it was before the original was looked
        // at: a view fault in its fallback ends the run the way it did.
        BlockReads pass = built.reads();
        return {built.figures(read_alone(pass)), std::move(opened)};
    }
    std::array<BlockReads, 2> passes{built.reads(), original.reads()};
    const std::size_t unfinished = read_block_crcs(passes);
    // The first unfinished pass and those after it may not be whole. The built track's view
    // is read before the original is, as when the two were measured one after the other; the
    // original is then read again alone, as its own check would read it.
    const TrackFigures figures = built.figures(unfinished > 0 ? &passes[0] : nullptr);
    const BlockReads* original_read = unfinished > 1    ? &passes[1]
                                      : unfinished == 1 ? nullptr
                                                        : read_alone(passes[1]);
    return {figures, original.compare(original_read, step1_crc)};
}

}  // namespace talv
