// The checks of a row's rebuild are one step that talv-mix and talv-edition's input check both
// run: each damaged input below stops the remix with its message, and the check reports the
// same message against the file it read.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/output.h"
#include "edition/check/check_report.h"
#include "edition/check/mix_check.h"
#include "edition/check/original_view.h"
#include "mix/driver/command_line.h"
#include "tests/mix_driver/video_fixture.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

struct DamagedRow {
    const char* name;
    int mode;                                  // 0, 1 or 2 as -m0/-m1/-m2
    void (*damage)(test::RemixFolder& folder);
    const char* first_file;                    // the failing row's first MIX file
    const char* message;                       // what the rebuild prints for it
    const char* blamed;                        // the check's file line
    int files_blamed;
};

// Named in test output by its case name, not its bytes.
void PrintTo(const DamagedRow& value, std::ostream* out) { *out << value.name; }

// clang-format off
const DamagedRow aDamagedRows[] = {
    {"VideoWithoutItsFrameStart", 1,
     [](test::RemixFolder& f) { f.planted[aVideoLocations[3].iso_address][4] = 0x00; },
     "subtitles/subs04.mix",
     "Looks like the data in the Talvoren ISO for section 3 isn't really a video!\n",
     "subtitles/subs04.mix", 1},
    // Row 11 goes to the new area (6004 sectors); whole pictures of 22 KB a frame overrun it.
    {"NewAreaTooSmallForTheRebuiltVideo", 0,
     [](test::RemixFolder& f) {
         test::write_file(f.work() / "subtitles/talv12.mix", test::mix_file(568, 13, 22000));
     },
     "subtitles/talv12.mix",
     "Not enough space on the ISO for the video, need another 1 MB!",
     "subtitles/talv12.mix", 1},
    {"MixFileCutShort", 1,
     [](test::RemixFolder& f) {
         std::filesystem::resize_file(f.work() / "subtitles/subs06.mix", 100);
     },
     "subtitles/subs06.mix",
     "Section list of 1st MIX file runs past the end of the file!\nAborting!\n",
     "subtitles/subs06.mix", 1},
    {"SecondMixFileCutShort", 2,
     [](test::RemixFolder& f) {
         std::filesystem::resize_file(f.work() / "subtitles/subs02.mix", 100);
     },
     "subtitles/talv02.mix",
     "Section list of 2nd MIX file runs past the end of the file!\nAborting!\n",
     "subtitles/talv02.mix and subtitles/subs02.mix", 2},
};
// clang-format on

class SharedRowCheck : public ::testing::TestWithParam<DamagedRow> {};

TEST_P(SharedRowCheck, StopsTheRemixAndIsReportedByTheInputCheck) {
    const DamagedRow& damaged = GetParam();
    test::TempDir root;
    test::RemixFolder folder(root.path());
    damaged.damage(folder);
    folder.write_tracks();
    test::ScopedCurrentDir cwd(folder.work());
    const std::string row = std::string("Processing Video File \"") + damaged.first_file + "\".\n";

    const test::RunResult remix = test::run_main(
        mix_main, {"talv-mix", "-test", "-m" + std::to_string(damaged.mode)});
    EXPECT_EQ(remix.exit_code, -1);
    const std::size_t at = remix.output.rfind(row);
    ASSERT_NE(at, std::string::npos) << remix.output;
    const std::string remix_row = remix.output.substr(at);
    EXPECT_NE(remix_row.find(damaged.message), std::string::npos) << remix_row;

    OriginalView original;
    ASSERT_EQ(original.open(), kErrorSuccess);
    CheckReport report;
    (void)check_mix_files(report, damaged.mode, original);  // the rows' messages are what counts here
    const InputCheckResult result = report.summary();
    const std::string& checked = result.text;
    EXPECT_EQ(result.files_with_errors, damaged.files_blamed);
    EXPECT_EQ(checked.rfind(row, 0), 0u) << checked;
    EXPECT_NE(checked.find(damaged.message), std::string::npos) << checked;
    // The same lines as the remix's row, then the file they blame.
    std::string expected = remix_row;
    if (expected.back() != '\n') expected += '\n';
    expected += std::string("  -> error in ") + damaged.blamed + "\n";
    EXPECT_EQ(checked.substr(0, expected.size()), expected) << checked;
}

INSTANTIATE_TEST_SUITE_P(Table, SharedRowCheck, ::testing::ValuesIn(aDamagedRows),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talv
