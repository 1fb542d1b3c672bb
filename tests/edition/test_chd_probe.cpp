// The seam's PATH probe, on both backends: a program in a PATH folder is found and one that is
// in none is not, and nothing is started either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/platform.h"
#include "tests/edition_check/path_scope.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr char kProgramFile[] = "talv-probe-tool.exe";
#else
constexpr char kProgramFile[] = "talv-probe-tool";
#endif

TEST(ProgramOnPath, FindsAProgramOnThePathAndNoOtherName) {
    const TempDir folder;
    const fs::path program = folder.path() / kProgramFile;
    // Never run: were it started, its missing interpreter would be an error, not a find.
    std::ofstream(program) << "#!/talv/no/such/shell\n";
    fs::permissions(program, fs::perms::owner_all);
    const PathScope path(folder.path().string());
    EXPECT_EQ(system_platform().program_on_path("talv-probe-tool"), kErrorSuccess);
    EXPECT_EQ(system_platform().program_on_path("talv-no-such-program"), kErrorFileNotFound);
    EXPECT_EQ(system_platform().program_on_path(""), kErrorFileNotFound);
    // Through the override a test puts in, as the kit asks.
    DelegatingPlatform passing(system_platform());
    const PlatformOverride use(passing);
    EXPECT_EQ(platform().program_on_path("talv-probe-tool"), kErrorSuccess);
    fs::remove(program);
    EXPECT_EQ(platform().program_on_path("talv-probe-tool"), kErrorFileNotFound);
}

}  // namespace
}  // namespace talv::test
