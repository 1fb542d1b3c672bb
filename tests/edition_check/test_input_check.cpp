// The input check over the stand-in: a clean folder passes in every mode without leaving a
// trace in the real run; errors in several files are all reported, each with its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "check_fixture.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::CheckDisc;
using test::CheckRun;

TEST(InputCheck, CleanFolderPassesInEveryModeAndTouchesNeitherTrack) {
    const CheckDisc disc;
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        const CheckRun run = disc.check(mode);
        const int inputs = test::kFixedInputs + test::kMixFilesOfMode[mode];
        EXPECT_EQ(run.result.files_checked, inputs);
        EXPECT_EQ(run.result.files_with_errors, 0);
        EXPECT_EQ(run.output, test::summary_line(inputs, 0));
    }
    EXPECT_TRUE(disc.tracks_unchanged());
}

TEST(InputCheck, TheRealRunsAfterACheckPrintAndWriteWhatTheyWouldWithoutIt) {
    const CheckDisc unchecked;
    const test::RunResult patch_alone = unchecked.patch();
    const test::RunResult mix_alone = unchecked.mix();
    ASSERT_EQ(patch_alone.exit_code, 0) << patch_alone.output;
    ASSERT_EQ(mix_alone.exit_code, 0) << mix_alone.output;

    // The check compiles on a patch run of its own and rebuilds on remix areas of its own, so
    // neither its counters and credits table nor its placed videos reach the real runs.
    const CheckDisc checked;
    ASSERT_EQ(checked.check(1).result.files_with_errors, 0);

    const test::RunResult patch_after = checked.patch();
    const test::RunResult mix_after = checked.mix();
    EXPECT_EQ(patch_after.output, patch_alone.output);
    EXPECT_EQ(mix_after.output, mix_alone.output);
    EXPECT_EQ(test::file_hash(checked.paths.hackable), test::file_hash(unchecked.paths.hackable));
}

TEST(InputCheck, ErrorsInThreeFilesAreAllReportedInOneRun) {
    const CheckDisc disc;
    // A dialogue line whose EOL delay is out of range, a credits line of 41 characters, a
    // slide-show message whose pre-message delay is 0.
    // The script holds its 11 messages, so the check, which reads on, finds the delay alone.
    std::string script_a3 = std::string(test::kBom) + "; bad delay\n{Name} 1 2 3 4\n{Hello} 64\n0\n";
    for (int message = 1; message < 11; ++message) script_a3 += "{Name} 1 2 3 4\n{Hello} 1\n0\n";
    test::write_file(disc.input("text/script_a3.txt"), script_a3);
    test::write_file(disc.input("text/credits.txt"),
                     std::string(test::kBom) + "{Short}\n{" + std::string(41, 'c') + "}\n");
    test::write_file(disc.input("text/intro_s4.txt"),
                     std::string(test::kBom) + "0 {Narrator} {Line} 10 0\n");

    const CheckRun run = disc.check(1);
    const int inputs = test::kFixedInputs + test::kMixFilesOfMode[1];
    EXPECT_EQ(run.output,
              "EOL delay (1-63) invalid number at line 3 in file \"text/script_a3.txt\"!\n"
              "Aborting!\n"
              "  -> error in text/script_a3.txt\n"
              "Credits text line too long (40 char max) at line 2 in file \"text/credits.txt\"!\n"
              "Aborting!\n"
              "  -> error in text/credits.txt\n"
              "Pre-Message Delay out of range (1..255) at line 1 in file \"text/intro_s4.txt\"!\n"
              "Aborting!\n"
              "  -> error in text/intro_s4.txt\n" +
                  test::summary_line(inputs, 3));
    EXPECT_EQ(run.result.files_checked, inputs);
    EXPECT_EQ(run.result.files_with_errors, 3);
    EXPECT_TRUE(disc.tracks_unchanged());

    // talv-patch stops at the first of them with the very same message.
    const test::RunResult patch = disc.patch();
    EXPECT_EQ(patch.exit_code, -1);
    EXPECT_NE(patch.output.find("EOL delay (1-63) invalid number at line 3 in file "
                                "\"text/script_a3.txt\"!\nAborting!\n"),
              std::string::npos)
        << patch.output;
}

TEST(InputCheck, ABrokenSlideShowIsReportedOnceThoughThePatchRunCompilesItTwice) {
    const CheckDisc disc;
    // intro_s1 is compiled twice by the patch run (intro and IPL); broken, it is reported once.
    test::write_file(disc.input("text/intro_s1.txt"),
                     std::string(test::kBom) + "20 {Narrator} {Line} 10 2 0\n");
    const CheckRun run = disc.check(1);
    EXPECT_EQ(run.output,
              "Expected '1' or '0' to end message at line 1 in file \"text/intro_s1.txt\"!\n"
              "Aborting!\n"
              "  -> error in text/intro_s1.txt\n" +
                  test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1));
}

TEST(InputCheck, TheIplUseOfTheFirstSlideShowHasItsOwnLimit) {
    const CheckDisc disc;
    // 15 messages fit the intro's table but not the IPL's 14.
    std::string text = test::kBom;
    for (int i = 0; i < 15; ++i) text += "1 {N} 0\n";
    test::write_file(disc.input("text/intro_s1.txt"), text);
    const CheckRun run = disc.check(1);
    EXPECT_EQ(run.output,
              "Too many SlideShow messages (14 max) at line 15 in file \"text/intro_s1.txt\"!\n"
              "Aborting!\n"
              "  hint: text/intro_s1.txt is also built alone for the IPL area, which holds 14 "
              "messages and 448 bytes of message data; it has 15 messages and 75 bytes.\n"
              "  -> error in text/intro_s1.txt\n" +
                  test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1));
}

}  // namespace
}  // namespace talv
