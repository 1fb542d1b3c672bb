// The patch run over small test tracks, with test-owned passes and patch lists: what a failure
// in the middle leaves in the hackable track.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/output.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_record.h"
#include "patch/patch_run.h"
#include "tests/common/recording_platform.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Leaves room for pass 2's window, which ends at 0x200000 + 0x100000 = 0x300000.
constexpr std::uint64_t kTrackSize = 0x400000;

// Check bytes planted in both tracks at these ISO offsets; pass 1's region starts at 0x9000,
// so RAM a of its lists is ISO 0x9000 + a - 0x10000.
struct Site {
    std::uint32_t iso;
    Bytes bytes;
};
const Site aPlanted[] = {
    {0x009100, {0x11, 0x22}},
    {0x009200, {0x33, 0x44}},
    {0x009300, {0x55, 0x66}},
    {0x009400, {0x77, 0x99}},  // the second list expects 77 88 here
    {0x009500, {0xAA, 0xBB}},
    {0x200100, {0x11, 0x22}},  // pass 2, region 0x200000
};

constexpr std::uint8_t kEnglish[] = {'E', 'N', 'G', 'L'};

// clang-format off
constexpr PatchRecord aFirstList[] = {
    patch_lit2 (0x10100, 0x11, 0x22, 0xBEEF),
    patch_bytes(0x10200, 0x33, 0x44, kEnglish, 4),
    patch_end(),
};
// The first record passes, the second fails and the third would match, so AA BB left in place
// shows that the list stopped.
constexpr PatchRecord aSecondList[] = {
    patch_nop1 (0x10300, 0x55, 0x66),
    patch_lit2 (0x10400, 0x77, 0x88, 0x1234),  // fails: the original holds 77 99
    patch_lit2 (0x10500, 0xAA, 0xBB, 0x4321),
    patch_end(),
};
// Same RAM address as in the first list, but run in pass 2's region, where it lands at ISO
// 0x200000 + 0x10100 - 0x10000 = 0x200100.
constexpr PatchRecord aLaterList[] = {
    patch_lit2 (0x10100, 0x11, 0x22, 0xBEEF),
    patch_end(),
};
// clang-format on

int g_nLevelSteps = 0;

std::uint32_t one_level_row(int row) { return row == 0 ? 0x2C0000 : 0; }
std::uint32_t no_level_rows(int) { return 0; }
// Lets a test see whether a per-level pass was reached. It returns true so that the run goes on,
// and counts in a global because it is handed nothing of the fixture; SetUp zeroes the count.
bool count_level_step(PatchRun&, int, std::uint32_t, const WindowPtrs&) {
    ++g_nLevelSteps;
    return true;
}

// The tests name one or two lists, and the array's remaining places become null pointers. Lists
// run in array order, so a failure in the second comes after the first is written.
constexpr PassSpec fixed_pass(int number, std::uint32_t start,
                              std::array<const PatchRecord*, 4> lists) {
    return {number, PassShape::Fixed, start, 0x100000, PointerForm::Ram, lists, nullptr, {},
            nullptr};
}
// Has no lists: the key function supplies the rows and count_level_step runs for each, which makes
// the pass visible without changing the tracks.
constexpr PassSpec level_pass(int number, RowKeyFn key) {
    return {number, PassShape::PerLevel, 0, 0x100000, PointerForm::Section, {}, key,
            {count_level_step}, nullptr};
}

class PatchRunTest : public ::testing::Test {
protected:
    // run_patch_passes is given no paths, so the tracks must be found from the current directory;
    // the test moves into work, beside english-cd, before it runs.
    void SetUp() override {
        g_nLevelSteps = 0;
        fs::create_directories(folder.path() / "english-cd");
        fs::create_directories(folder.path() / "work");
        cwd = std::make_unique<test::ScopedCurrentDir>(folder.path() / "work");
    }
    fs::path original_path() const { return folder.path() / "english-cd/talvoren02.iso.original"; }
    fs::path hackable_path() const { return folder.path() / "english-cd/talvoren02.iso"; }

    // Sparse tracks of zeros with the check bytes planted; the hackable is a copy, cut short
    // when asked.
    void write_tracks(std::uint64_t hackable_size) {
        for (const fs::path& path : {original_path(), hackable_path()}) {
            test::write_file(path, Bytes{});
            fs::resize_file(path, kTrackSize);
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            for (const Site& site : aPlanted) {
                file.seekp(site.iso);
                file.write(reinterpret_cast<const char*>(site.bytes.data()),
                           static_cast<std::streamsize>(site.bytes.size()));
            }
        }
        // Each stream closed at the end of its loop turn, so the planted bytes are in the file
        // before the cut. A size of 0x180000 cuts off the pass 2 site at 0x200100; 0x280000 keeps
        // it.
        fs::resize_file(hackable_path(), hackable_size);
    }
    Bytes hackable_at(std::uint32_t iso, std::size_t count) const {
        return test::read_file_range(hackable_path(), iso, count);
    }

    // Declared before cwd and so destroyed after it: the change of directory ends before the
    // folder goes.
    test::TempDir folder;
    std::unique_ptr<test::ScopedCurrentDir> cwd;
    PatchRun run;
};

TEST_F(PatchRunTest, AFailingRecordKeepsWhatWasWrittenAndStopsTheRun) {
    const PassSpec passes[] = {
        fixed_pass(1, 0x9000, {aFirstList, aSecondList}),
        fixed_pass(2, 0x200000, {aLaterList}),
        level_pass(3, one_level_row),
    };
    write_tracks(kTrackSize);
    const std::uint64_t original_hash = test::file_hash(original_path());
    test::RecordingPlatform recorder;
    // recorder is declared first so that it still exists when the override ends.
    PlatformOverride use(recorder);
    OutputCapture output;

    EXPECT_EQ(run_patch_passes(run, passes), -1);
    EXPECT_EQ(output.text(), "patch_2byte_literal - The patch at 0x00010400 doesn't match!\n"
                             "Aborting!\n");
    EXPECT_EQ(hackable_at(0x9100, 2), (Bytes{0xEF, 0xBE}));      // first list
    EXPECT_EQ(hackable_at(0x9200, 4), (Bytes{'E', 'N', 'G', 'L'}));
    EXPECT_EQ(hackable_at(0x9300, 2), (Bytes{0x00, 0x9A}));      // before the failing record
    EXPECT_EQ(hackable_at(0x9400, 2), (Bytes{0x77, 0x99}));      // the failing record
    EXPECT_EQ(hackable_at(0x9500, 2), (Bytes{0xAA, 0xBB}));      // after it
    EXPECT_EQ(hackable_at(0x200100, 2), (Bytes{0x11, 0x22}));    // pass 2 never ran
    EXPECT_EQ(g_nLevelSteps, 0);                                 // nor did pass 3
    EXPECT_EQ(run.nProcessorInstructions, 2);
    EXPECT_EQ(run.nTextStringGroups, 1);
    EXPECT_EQ(test::file_hash(original_path()), original_hash);
    EXPECT_EQ(fs::file_size(hackable_path()), kTrackSize);
    // A failed run still has to release its handles and views, with the original closed last.
    EXPECT_EQ(recorder.calls().back(), "close original");
    EXPECT_EQ(recorder.open_handles(), 0u);
    EXPECT_EQ(recorder.mapped_views(), 0u);
}

TEST_F(PatchRunTest, AWindowPastTheHackablesEndEndsTheRunWithItsCodeAfterEarlierPasses) {
    struct Case {
        std::uint64_t hackable_size;
        std::int32_t result;
    };
    // Pass 1's window, 0x9000 to 0x109000, fits in both sizes. Pass 2's runs from 0x200000 to
    // 0x300000: 0x180000 falls short of its start, 0x280000 only of its end, and the two give
    // different codes.
    const Case cases[] = {
        {0x180000, 87},  // pass 2's window starts past the end
        {0x280000, 5},   // pass 2's window ends past it
    };
    const PassSpec passes[] = {
        fixed_pass(1, 0x9000, {aFirstList}),
        fixed_pass(2, 0x200000, {aLaterList}),
        level_pass(3, one_level_row),
    };
    for (const Case& c : cases) {
        // Rebuilds both tracks, so pass 1's bytes from the previous case cannot satisfy this one's
        // checks.
        write_tracks(c.hackable_size);
        test::RecordingPlatform recorder;
        PlatformOverride use(recorder);
        OutputCapture output;
        EXPECT_EQ(run_patch_passes(run, passes), c.result);
        // Unlike a mismatch, a window that does not fit prints nothing; the returned code is the
        // report.
        EXPECT_EQ(output.text(), "");
        EXPECT_EQ(hackable_at(0x9100, 2), (Bytes{0xEF, 0xBE}));  // pass 1 is complete
        EXPECT_EQ(hackable_at(0x9200, 4), (Bytes{'E', 'N', 'G', 'L'}));
        EXPECT_EQ(g_nLevelSteps, 0);
        EXPECT_EQ(fs::file_size(hackable_path()), c.hackable_size);
        EXPECT_EQ(recorder.open_handles(), 0u);
        EXPECT_EQ(recorder.mapped_views(), 0u);
    }
}

TEST_F(PatchRunTest, APerLevelTableWithoutRowsMapsNothing) {
    const PassSpec passes[] = {
        level_pass(1, no_level_rows),
        fixed_pass(2, 0x9000, {aFirstList}),
        level_pass(3, one_level_row),
    };
    write_tracks(kTrackSize);
    test::RecordingPlatform recorder;
    PlatformOverride use(recorder);
    // An empty table counts as success, and the passes after it still run.
    EXPECT_EQ(run_patch_passes(run, passes), 0);
    std::vector<std::string> views;
    for (const std::string& call : recorder.calls()) {
        // The search for a space starts past the one in "view ", so the cut keeps the first two
        // words, such as view original, and the rest of the call text is not compared.
        if (call.rfind("view ", 0) == 0) views.push_back(call.substr(0, call.find(' ', 5)));
    }
    // Pass 2's window, then the one row of pass 3; pass 1 mapped nothing.
    EXPECT_EQ(views, (std::vector<std::string>{"view original", "view hackable", "view original",
                                               "view hackable"}));
    // Row 0 gives one step; the key of 0 for row 1 ends the table.
    EXPECT_EQ(g_nLevelSteps, 1);
    EXPECT_EQ(hackable_at(0x9100, 2), (Bytes{0xEF, 0xBE}));
    EXPECT_EQ(recorder.open_handles(), 0u);
}

}  // namespace
}  // namespace talv
