// The video fix pass: each section's video code is hooked into the IPL patch's video routine,
// and two sections get the BG2 register fix.
#include "video_fix.h"

#include "common/output.h"
#include "patch/driver/ipl_vectors.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "patch/driver/v810.h"

namespace talv {

// clang-format off
const VideoHackLocation aVideoHackLocations[kVideoHackRows + 1] = {
//   key         jump     call     BG2
    {0x00009000, 0x17D7C, 0x12430, 0x00000},  // 0
    {0x12566000, 0x15204, 0x139D4, 0x00000},  // 1
    {0x125A6000, 0x11B94, 0x11254, 0x00000},  // 2
    {0x138BA000, 0x13110, 0x1283C, 0x14CAE},  // 3
    {0x14A4A000, 0x156B4, 0x14C68, 0x00000},  // 4
    {0x126AA000, 0x2DD08, 0x10C0A, 0x00000},  // 5
    {0x13ACA000, 0x2DCEC, 0x10C0A, 0x00000},  // 6
    {0x1428A000, 0x2DD54, 0x10C0A, 0x00000},  // 7
    {0x1532A000, 0x2E3DC, 0x10C02, 0xC1496},  // 8
    {0x00000000, 0x00000, 0x00000, 0x00000},  // end
};
// clang-format on

VideoFixChecks video_fix_checks(const VideoHackLocation& section) {
    // Each check covers two bytes of a four-byte instruction. For row 0 the call check reads
    // 0x12432, the second half of the instruction at 0x12430, while the patch later replaces all
    // four bytes.
    VideoFixChecks checks{place_check(section.jump_site, {0xC0, 0xF3}),
                          place_check(section.call_site + 2, {0x04, 0x02}), std::nullopt};
    if (section.bg2_site != 0) checks.bg2 = place_check(section.bg2_site, {0x8A, 0x00});
    return checks;
}

// Gives 0 for a row outside the table, the same value as the closing row's key, so a caller can
// step through rows until it gets 0.
std::uint32_t video_fix_key(int row) {
    if (row < 0 || row >= kVideoHackRows) return 0;
    return aVideoHackLocations[row].key;
}

bool hack_video_section(PatchRun& run, const WindowPtrs& w, int row) {
    if (row < 0 || row >= kVideoHackRows) {
        out_printf("Video RNRY hack for section %d does not match!\n", row);
        return false;
    }
    const VideoHackLocation& section = aVideoHackLocations[row];
    // These bounds cover each later read and write: four bytes for each branch, two for the mov. A
    // bg2_site of 0 means no site, so it is not tested as an address.
    if (!w.contains(section.jump_site, 4) || !w.contains(section.call_site, 4) ||
        (section.bg2_site != 0 && !w.contains(section.bg2_site, 2))) {
        out_printf("aVideoHackLocations[%d] reaches outside the section window!\nAborting!\n",
                   row);
        return false;
    }

    // Either half is enough; both are compared, so each is seen to be.
    const VideoFixChecks checks = video_fix_checks(section);
    const bool jump_matches = original_holds(w, checks.jump);
    const bool call_matches = original_holds(w, checks.call);
    if (!jump_matches && !call_matches) {
        out_printf("Video RNRY hack for section %d does not match!\n", row);
        return false;
    }
    // V810 branches hold a displacement from their own address, so each encoder needs its site as
    // well as the target. The jal leaves a return address in r31; the jr does not.
    put_v810_word(w.hack(section.jump_site), v810_jr(kVectorVideoFix, section.jump_site));
    put_v810_word(w.hack(section.call_site), v810_jal(kVectorVideoFix, section.call_site));
    run.nProcessorInstructions += 2;

    if (!checks.bg2) return true;
    // Both branches are already written and counted here, so a false return does not mean an
    // unchanged window.
    if (!original_holds(w, *checks.bg2)) {
        out_printf("Kelmoravin BG2 bug fix does not match!\n");
        return false;
    }
    // The low five bits name the source register: 0x008A becomes 0x0089, r10 becomes r9, and
    // destination r4 stays.
    w.hack(section.bg2_site)[0] = 0x89;  // mov r9, r4
    w.hack(section.bg2_site)[1] = 0x00;
    run.nProcessorInstructions += 1;
    return true;
}

}  // namespace talv
