// Passes 5 (level screen) and 6 (video fix) over the stand-in disc.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "common/output.h"
#include "patch/driver/patch_passes.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

class LevelScreenPasses : public ::testing::Test {
protected:
    PatchRun run;

    void SetUp() override {
        paths = standin::build_standin_disc(folder.path());
        cwd = std::make_unique<test::ScopedCurrentDir>(paths.work);
    }
    // Passes 5 and 6 only, as the full run orders them.
    std::int32_t run_passes() {
        const auto passes = patch_passes().subspan(4, 2);
        EXPECT_EQ(passes[0].number, 5);
        EXPECT_EQ(passes[1].number, 6);
        return run_patch_passes(run, passes);
    }
    Bytes hackable(std::uint32_t iso, std::size_t n) const {
        return test::read_file_range(paths.hackable, iso, n);
    }
    Bytes original(std::uint32_t iso, std::size_t n) const {
        return test::read_file_range(paths.original, iso, n);
    }
    test::TempDir folder;
    standin::StandinPaths paths;
    std::unique_ptr<test::ScopedCurrentDir> cwd;
};

TEST_F(LevelScreenPasses, DefaultRunCountsAndRepeatsByteForByte) {
    const std::uint64_t original_before = test::file_hash(paths.original);
    OutputCapture output;
    ASSERT_EQ(run_passes(), 0) << output.text();
    EXPECT_EQ(output.text(), "");
    // 34 full level rows of 18/8/4, the last row's 10/8/3, and 20 from the video fix.
    EXPECT_EQ(run.nProcessorInstructions, 34 * 18 + 10 + 20);
    EXPECT_EQ(run.nGraphicsDataGroups, 35 * 8);
    EXPECT_EQ(run.nTextStringGroups, 34 * 4 + 3);

    // Spot checks: PrintWeapon of level row 0, the last level's colour, video fix of row 0.
    EXPECT_EQ(hackable(0x1269A000 + 0x11A36, 4), (Bytes{0xFF, 0xAB, 0xDA, 0x97}));
    EXPECT_EQ(hackable(0x139DA000 + 0x72D48 + 10, 2), (Bytes{0x19, 0xE2}));
    EXPECT_EQ(hackable(0x9000 + 0x17D7C - 0x10000, 4), (Bytes{0xFF, 0xAB, 0x08, 0x35}));
    EXPECT_EQ(hackable(0x1532A000 + 0xC1496 - 0x10000, 2), (Bytes{0x89, 0x00}));
    // The kept 19th byte of a weapon record is the original's.
    EXPECT_EQ(hackable(0x1269A000 + 0xC28DD + 18, 1), original(0x1269A000 + 0xC28DD + 18, 1));

    EXPECT_EQ(test::file_hash(paths.original), original_before);
    const std::uint64_t first = test::file_hash(paths.hackable);
    EXPECT_NE(first, original_before);

    ASSERT_EQ(run_passes(), 0);
    EXPECT_EQ(test::file_hash(paths.hackable), first);
    EXPECT_EQ(test::file_hash(paths.original), original_before);
    EXPECT_EQ(run.nProcessorInstructions, 2 * (34 * 18 + 10 + 20));
}

TEST_F(LevelScreenPasses, OptionsChangeBytesNotCounts) {
    run.options.nAltIcons = 0;
    run.options.nWeaponMenu = 0;
    run.options.nTextColor = 0x1234;
    OutputCapture output;
    ASSERT_EQ(run_passes(), 0) << output.text();
    EXPECT_EQ(run.nProcessorInstructions, 642);
    EXPECT_EQ(run.nGraphicsDataGroups, 280);
    EXPECT_EQ(run.nTextStringGroups, 139);
    EXPECT_EQ(hackable(0x1269A000 + 0x51CD4 + 10, 2), (Bytes{0x12, 0x34}));
    // "-wpn1": WEAPON from cell 1, blanks after it.
    const Bytes row7 = hackable(0x1269A000 + 0xC2710 + 7 * 32, 32);
    EXPECT_EQ(Bytes(row7.begin() + 2, row7.begin() + 4), (Bytes{0x57, 0x03}));  // W
    EXPECT_EQ(Bytes(row7.begin() + 14, row7.begin() + 16), (Bytes{0x40, 0x03}));  // blank
}

TEST_F(LevelScreenPasses, FailingRowStopsThePassAndTheRun) {
    // Level row 10's PrintWeapon no longer holds its first instruction.
    {
        std::fstream track(paths.original, std::ios::binary | std::ios::in | std::ios::out);
        track.seekp(0x13DBA000 + 0x11B2A);
        track.put(0x00);
    }
    OutputCapture output;
    EXPECT_EQ(run_passes(), -1);
    EXPECT_EQ(output.text(), "The \"PrintWeapon\" code isn't where it should be!\nAborting!\n");
    // Row 9 complete, row 10 keeps its HUD changes only, row 11 and the video fix absent.
    EXPECT_EQ(hackable(0x13CBA000 + 0x2C72E, 2), (Bytes{0xFD, 0xAF}));
    EXPECT_EQ(hackable(0x13DBA000 + 0x10B66 + 2, 2), (Bytes{0xC9, 0x40}));
    EXPECT_EQ(hackable(0x13DBA000 + 0x11B2A, 4), (Bytes{0x63, 0xA4, 0xE4, 0xFF}));  // the first copy
    EXPECT_EQ(hackable(0x13EBA000 + 0x10ABA, 8), original(0x13EBA000 + 0x10ABA, 8));
    EXPECT_EQ(hackable(0x9000 + 0x17D7C - 0x10000, 4), original(0x9000 + 0x17D7C - 0x10000, 4));
}

}  // namespace
}  // namespace talv
