// Complete talv-patch runs over the stand-in disc: the summary's totals, what each option
// changes, and a second run over an already patched track.
//
// The totals of a default run follow from the passes:
//   text groups  187 = patch lists 5 (byte strings) + weapon lists 2 + credits 2
//                      + intro slide shows 10 + IPL slide show 1 + dialogue scripts 28
//                      + level screen 139 (34 full rows x 4, row 34 without a repair block 3)
//   graphics     310 = level screen 280 (35 rows x 8) + title screen 1 + zone subtitles 1
//                      + name pictures 28 (7 rows x (2 files + 2))
//   instructions 1591 = patch lists 106 + level dialogue 843 (28 rows x 30 option halfwords
//                      + 3 level lists) + level screen 622 (34 x 18 + row 34's 10)
//                      + video fix 20
// "-hrm" and "-dbc4" each add one option halfword per level row (28); no other option changes
// a count, only bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/driver/command_line.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv {
namespace {

std::string summary(int texts, int graphics, int instructions) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "\nSummary Of Operations:\n\n"
                  "Changed %4d Groups of Text Strings.\n"
                  "Changed %4d Groups of Graphics Data.\n"
                  "Changed %4d Processor Instructions.\n"
                  "Added     51 New Program Functions.\n"
                  "Added      1 New 6x12 English font.\n"
                  "Added      1 New 8x12 English font.\n"
                  "\nTalvoren ISO Patching completed.\n\n",
                  texts, graphics, instructions);
    return buffer;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Disc {
    test::TempDir folder;
    standin::StandinPaths paths = standin::build_standin_disc(folder.path());
    std::uint64_t original_hash = test::file_hash(paths.original);

    test::RunResult patch(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "talv-patch");
        test::ScopedCurrentDir cwd(paths.work);
        return test::run_main(patch_main, args);
    }
};

TEST(FullPatchRun, DefaultRunPrintsTheDerivedTotalsAndASecondRunRepeatsIt) {
    Disc disc;
    const test::RunResult first = disc.patch();
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_EQ(first.output.rfind("Talvoren English Patch v1.0.0 Aug  7 2015\n\n", 0), 0u);
    EXPECT_TRUE(ends_with(first.output, summary(187, 310, 1591))) << first.output;
    EXPECT_EQ(first.output.find("Aborting"), std::string::npos);
    const std::uint64_t patched = test::file_hash(disc.paths.hackable);
    EXPECT_NE(patched, disc.original_hash);

    // Every check reads the unchanged original, so the patched track passes them all again.
    const test::RunResult second = disc.patch();
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.output, first.output);
    EXPECT_EQ(test::file_hash(disc.paths.hackable), patched);
    EXPECT_EQ(test::file_hash(disc.paths.original), disc.original_hash);
}

TEST(FullPatchRun, EachOptionChangesBytesAndOnlyTheCountsItOwns) {
    std::uint64_t default_hash = 0;
    {
        Disc disc;
        ASSERT_EQ(disc.patch().exit_code, 0);
        default_hash = test::file_hash(disc.paths.hackable);
    }
    struct Case {
        std::vector<std::string> args;
        int instructions;
    };
    const Case cases[] = {
        {{"-ham"}, 1591},
        {{"-hrm"}, 1591 + 28},
        {{"-dbc4"}, 1591 + 28},
        {{"-hrm", "-dbc4"}, 1591 + 56},
        {{"-alt1"}, 1591},
        {{"-alt4"}, 1591},
        {{"-wpn1"}, 1591},
        {{"-wpn7"}, 1591},
        {{"-t1234"}, 1591},
        {{"-unlock"}, 1591},
        {{"-armor"}, 1591},
    };
    for (const Case& c : cases) {
        Disc disc;
        const test::RunResult result = disc.patch(c.args);
        ASSERT_EQ(result.exit_code, 0) << c.args[0] << "\n" << result.output;
        EXPECT_TRUE(ends_with(result.output, summary(187, 310, c.instructions)))
            << c.args[0] << "\n" << result.output;
        EXPECT_NE(test::file_hash(disc.paths.hackable), default_hash) << c.args[0];
        EXPECT_EQ(test::file_hash(disc.paths.original), disc.original_hash) << c.args[0];
    }

    // The defaults are the same as spelling them out.
    Disc disc;
    ASSERT_EQ(disc.patch({"-alt2", "-wpn6", "-T19e2"}).exit_code, 0);
    EXPECT_EQ(test::file_hash(disc.paths.hackable), default_hash);
}

}  // namespace
}  // namespace talv
