// The patch run: opens the track pair, runs the fourteen passes in order, closes the pair.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/track_pair.h"
#include "patch/patch_run.h"
#include "patch_record.h"

namespace talv {

enum class PassShape { Fixed, PerLevel, Ipl };
enum class PointerForm { Ram, Section };

using RowKeyFn = std::uint32_t (*)(int row);
using LevelStep = bool (*)(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& ptrs);
using IplStep = bool (*)(PatchRun& run, const WindowPtrs& section);

struct PassSpec {
    int number;
    PassShape shape;
    std::uint32_t region_start;   // fixed and IPL passes
    std::uint32_t window;         // bytes from the aligned start; per-level: G + this
    PointerForm pointers;
    std::array<const PatchRecord*, 4> lists;  // fixed passes, nullptr past the last
    RowKeyFn row_key;                         // per-level passes
    std::array<LevelStep, 4> steps;           // per-level passes, nullptr past the last
    IplStep ipl;                              // IPL pass
};

// The fourteen passes in the order they run.
std::span<const PassSpec> patch_passes();

// Opens the pair at the run's tracks, runs the given passes, closes the pair. 0, -1 (a list or
// step failed and printed its message) or a Windows error code.
[[nodiscard]] std::int32_t run_patch_passes(PatchRun& run, std::span<const PassSpec> passes);

// All fourteen.
[[nodiscard]] std::int32_t patch_iso_tracks(PatchRun& run);

}  // namespace talv
