// run_child_process on both backends: arguments reach the program exactly (blanks, quotes and
// backslashes, as the Windows command line must quote them), its exit code comes back, and a
// program that is not there is kErrorFileNotFound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "path_scope.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

TEST(RunProgram, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
    test::TempDir folder;
    // The helper is built beside this test, in its working directory; found through the PATH.
    test::PathScope path(fs::current_path().string());
    const std::string out = (folder.path() / "args.txt").string();
    const char* const argv[] = {"talv_args_echo", out.c_str(),
                                "plain", "two words", "", "quote\"inside", "trailing\\",
                                "back\\\\slash \"quoted\"", "a\\b c", nullptr};
    int exit_code = -1;
    ASSERT_EQ(system_platform().run_child_process(argv, exit_code), kErrorSuccess);
    EXPECT_EQ(exit_code, 7);
    const std::vector<std::uint8_t> bytes = test::read_file(out);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "[plain]\n[two words]\n[]\n[quote\"inside]\n[trailing\\]\n"
              "[back\\\\slash \"quoted\"]\n[a\\b c]\n");
}

TEST(RunProgram, AProgramThatIsNotOnThePathIsFileNotFound) {
    test::TempDir empty;
    test::PathScope path(empty.path().string());
    const char* const argv[] = {"talv-no-such-program", nullptr};
    int exit_code = 0;
    EXPECT_EQ(system_platform().run_child_process(argv, exit_code), kErrorFileNotFound);
    EXPECT_EQ(exit_code, -1);
}

}  // namespace
}  // namespace talv
