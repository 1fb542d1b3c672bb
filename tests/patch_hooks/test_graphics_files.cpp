// load_binary_file: the whole file or nothing, within the capacity.
#include <gtest/gtest.h>

#include "common/output.h"
#include "hooks_fake_window.h"
#include "patch/hooks/binary_file.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::Bytes;

// The loader takes its path relative to the current directory, so each test works in an empty
// temporary one. dir must be declared before cwd, which is built from its path.
class LoadBinaryFile : public ::testing::Test {
protected:
    PatchRun run;
    test::TempDir dir;
    test::ScopedCurrentDir cwd{dir.path()};
    OutputCapture output;
};

TEST_F(LoadBinaryFile, SizesAroundTheCapacity) {
    constexpr std::size_t kCapacity = 100;
    struct Case {
        std::size_t size;
        bool accepted;
        const char* message;
    };
    // 100 bytes fit exactly and 101 do not. The size of 400 shows that a file far over the
    // capacity gets the same refusal as one just over it.
    const Case cases[] = {
        {0, true, ""},
        {1, true, ""},
        {kCapacity - 1, true, ""},
        {kCapacity, true, ""},
        {kCapacity + 1, false, "Buffer too small for binary file \"pic.bin\"!\nAborting!\n"},
        {4 * kCapacity, false, "Buffer too small for binary file \"pic.bin\"!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        run = PatchRun{};
        const Bytes content = test::filled(c.size, 0x30);
        test::write_file(dir.path() / "pic.bin", content);
        // The 8 extra bytes are a guard: the loader is told only the capacity of 100, so a write
        // past it would change one of them.
        Bytes destination(kCapacity + 8, 0xEE);
        EXPECT_EQ(load_binary_file(run, destination.data(), kCapacity, "pic.bin"), c.accepted)
            << c.size;
        EXPECT_EQ(output.take(), c.message) << c.size;
        // All or nothing: a refused file leaves the first 100 bytes at 0xEE too, not filled with
        // its beginning.
        const std::size_t written = c.accepted ? c.size : 0;
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(written)),
                  Bytes(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(written)));
        for (std::size_t i = written; i < destination.size(); ++i) {
            // ASSERT ends the test at the first wrong byte and so avoids one failure line for each
            // of up to 108 bytes.
            ASSERT_EQ(destination[i], 0xEE) << "size " << c.size << " byte " << i;
        }
        // An accepted empty file counts one group as well.
        EXPECT_EQ(run.nGraphicsDataGroups, c.accepted ? 1 : 0) << c.size;
    }
}

TEST_F(LoadBinaryFile, MissingFileIsNamedAndNothingWritten) {
    Bytes destination(16, 0xEE);
    // Neither the file nor its directory exists here; the message quotes the path just as it was
    // passed in.
    EXPECT_FALSE(load_binary_file(run, destination.data(), 16, "bitmaps/none.chr"));
    EXPECT_EQ(output.text(), "Unable to open binary file \"bitmaps/none.chr\"!\nAborting!\n");
    EXPECT_EQ(destination, Bytes(16, 0xEE));
    EXPECT_EQ(run.nGraphicsDataGroups, 0);
}

}  // namespace
}  // namespace talv
