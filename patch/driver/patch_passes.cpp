/*
 * Runs the patch as a table of passes over one open pair of tracks. Each pass is turned into one
 * or more mapped windows according to its shape, and every window goes through the same cycle:
 * map, observe, run the steps, finish. The PatchRun is handed down to the lists and steps. A
 * nonzero result travels straight up and ends the run, so later passes are not started, and
 * nothing here undoes windows already finished.
 */
#include "patch_passes.h"

#include "patch/pass_steps.h"
#include "patch_plan.h"
#include "place_check.h"

namespace talv {

namespace {

// The video fix step takes (RAM pointers, row); adapt it to the per-level step shape.
[[nodiscard]] bool video_fix_step(PatchRun& run, int row, std::uint32_t, const WindowPtrs& ram) {
    return hack_video_section(run, ram, row);
}

// Counted from the aligned start, not from the region start, so an unaligned region has less room.
// With a granularity of 0x10000, a start of 0x126800 is mapped from 0x120000 and keeps 0xF9800
// bytes.
constexpr std::uint32_t kFixedWindow = 0x100000;

// Lists left out of the braces become nullptr, which run_pass skips. The pointer form is fixed to
// Ram because the records give their places as RAM offsets.
constexpr PassSpec fixed(int number, std::uint32_t start, std::array<const PatchRecord*, 4> lists) {
    return {number, PassShape::Fixed, start, kFixedWindow, PointerForm::Ram, lists, nullptr, {}, nullptr};
}
// The start is left at 0 because each window starts from its row's key instead.
constexpr PassSpec per_level(int number, std::uint32_t extra, PointerForm form, RowKeyFn key,
                             std::array<LevelStep, 4> steps) {
    return {number, PassShape::PerLevel, 0, extra, form, {}, key, steps, nullptr};
}

// clang-format off
constexpr PassSpec aPatchPasses[] = {
    fixed(1,  0x00009000, {aFrontEndPatches, aFrontEndHooks, aFrontEndStringPatches, aFrontEndWeaponPatches}),
    fixed(2,  0x1393A000, {aFrontEnd2StringPatches, aFrontEnd2WeaponPatches}),
    fixed(3,  0x139EA000, {aRegion139EAPatches, aRegion139EAPatches2}),
    per_level(4, 0x100000, PointerForm::Section, level_dialogue_key, {patch_level_dialogue}),
    per_level(5, 0x180000, PointerForm::Section, level_screen_key,
              {hack_hud_locations, hack_weapon_screen, hack_load_dead, hack_repair_screen}),
    per_level(6, 0x100000, PointerForm::Ram, video_fix_key, {video_fix_step}),
    fixed(7,  0x12596000, {aZoneSubtitlePatches}),
    fixed(8,  0x138BA000, {aKelmorvinIntroPatches}),
    fixed(9,  0x1532A000, {aLevel21Patches}),
    fixed(10, 0x00126800, {aRegion126800Patches}),
    per_level(11, 0x8000, PointerForm::Section, name_picture_key, {hack_kelmorvin_name}),
    fixed(12, 0x14A4A000, {aEndOfGamePatches}),
    fixed(13, 0x14B1A000, {aRegion14B1APatches}),
    {14, PassShape::Ipl, 0x00001000, kFixedWindow, PointerForm::Section, {}, nullptr, {}, patch_ipl_area},
};
// clang-format on

constexpr std::int32_t kRunFailed = -1;

// Puts Windows codes in the same signed result as 0 and kRunFailed; code 0 means success in both.
std::int32_t as_exit_value(WinError code) { return static_cast<std::int32_t>(code); }

// Maps one window, runs its steps, releases it. 0, -1 or a Windows code.
template <typename Steps>
std::int32_t run_window(const TrackPair& pair, std::uint32_t start, std::size_t length,
                        PointerForm form, Steps&& steps) {
    TrackView window;
    if (WinError code = window.map_window(pair, start, length)) return as_exit_value(code);
    // Called before the steps, so the hackable view handed over does not yet hold any of this
    // window's writes.
    observe_window(window.original_view(), window.hackable_view(), window.aligned_start(),
                   window.length());
    // The form must match the offsets the steps work with, since the same offset names different
    // places through the two kinds of pointers.
    const WindowPtrs ptrs = form == PointerForm::Ram ? window.ram() : window.section();
    if (!steps(ptrs)) {
        // The step's message is the result; what it wrote is still flushed.
        (void)window.finish(true);
        return kRunFailed;
    }
    // Finishing can fail even though every step succeeded, and its code then becomes the result of
    // the pass.
    return as_exit_value(window.finish(true));
}

std::int32_t run_pass(PatchRun& run, const TrackPair& pair, const PassSpec& pass) {
    switch (pass.shape) {
    case PassShape::Fixed:
        return run_window(pair, pass.region_start, pass.window, pass.pointers,
                          [&](const WindowPtrs& ptrs) {
                              for (const PatchRecord* list : pass.lists) {
                                  if (list != nullptr && !apply_patch_list(run, list, ptrs)) return false;
                              }
                              return true;
                          });
    case PassShape::PerLevel:
        // There is no row limit here: the key function must return 0 past its last row. A 0 for
        // row 0 makes the pass succeed without mapping a window.
        for (int row = 0;; ++row) {
            const std::uint32_t key = pass.row_key(row);
            if (key == 0) return 0;
            // Each row gets a window of its own, shared by all its steps. Adding the granularity G
            // covers the distance from the aligned start to the key, at most G - 1, so the full
            // pass.window bytes remain after the key.
            const std::int32_t result = run_window(
                pair, key, std::size_t{pair.granularity()} + pass.window, pass.pointers,
                [&](const WindowPtrs& ptrs) {
                    // Steps run in array order, and the first to return false skips the rest of
                    // the row, the remaining rows and the passes after this one.
                    for (LevelStep step : pass.steps) {
                        if (step != nullptr && !step(run, row, key, ptrs)) return false;
                    }
                    return true;
                });
            if (result != 0) return result;
        }
    case PassShape::Ipl:
        return run_window(pair, pass.region_start, pass.window, pass.pointers,
                          [&](const WindowPtrs& ptrs) { return pass.ipl(run, ptrs); });
    }
    // Reached only by a shape value outside the enum, as each case above returns.
    return kRunFailed;
}

}  // namespace

std::span<const PassSpec> patch_passes() { return aPatchPasses; }

std::int32_t run_patch_passes(PatchRun& run, std::span<const PassSpec> passes) {
    TrackPair pair;
    // Maximum size 0: the hackable mapping covers the file as it is.
    if (WinError code = pair.open(0, run.tracks)) return as_exit_value(code);
    for (const PassSpec& pass : passes) {
        // Stops at the first nonzero result, which is passed on unchanged, whether it is -1 or a
        // Windows code.
        if (std::int32_t result = run_pass(run, pair, pass)) return result;
    }
    return 0;
}

std::int32_t patch_iso_tracks(PatchRun& run) { return run_patch_passes(run, patch_passes()); }

}  // namespace talv
