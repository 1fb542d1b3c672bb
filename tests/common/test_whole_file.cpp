// The whole-file reader behind scripts, pictures and the IPL patch: each way a load can end,
// with the size checked before a byte is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/whole_file.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

// Counts reads, and can hand out fewer bytes than the file has or fail them.
class ReadFaults : public DelegatingPlatform {
public:
    enum class Mode { Pass, EndEarly, Fail };
    Mode mode = Mode::Pass;
    int reads = 0;

    WinError read_file(Handle file, std::span<std::uint8_t> bytes, std::size_t& read) override {
        ++reads;
        if (mode == Mode::Fail) return kErrorReadFault;
        if (mode == Mode::EndEarly && reads > 1) {
            read = 0;
            return kErrorSuccess;
        }
        // At most 3 bytes a call: the reader must keep asking until it has them all.
        return m_inner.read_file(file, bytes.first(std::min<std::size_t>(bytes.size(), 3)), read);
    }
};

TEST(WholeFile, EachLoadEndsWithItsStatus) {
    test::TempDir folder;
    const std::vector<std::uint8_t> content = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const std::string path = (folder.path() / "input.bin").string();
    test::write_file(path, content);
    const std::string empty = (folder.path() / "empty.bin").string();
    test::write_file(empty, std::vector<std::uint8_t>{});
    fs::create_directories(folder.path() / "dir");
    struct Case {
        const char* what;
        std::string path;
        std::uint64_t capacity;
        ReadFaults::Mode mode;
        WholeFileStatus status;
        std::size_t size;  // of the bytes handed back
        int reads;         // read_file calls made
    };
    // clang-format off
    const Case cases[] = {
        {"whole, in pieces",      path,                              8, ReadFaults::Mode::Pass,     WholeFileStatus::Loaded,     8, 3},
        {"empty",                 empty,                             8, ReadFaults::Mode::Pass,     WholeFileStatus::Loaded,     0, 0},
        {"one byte too many",     path,                              7, ReadFaults::Mode::Pass,     WholeFileStatus::TooLarge,   0, 0},
        {"missing",               (folder.path() / "none.bin").string(), 8, ReadFaults::Mode::Pass, WholeFileStatus::NotOpened,  0, 0},
        {"a folder",              (folder.path() / "dir").string(),  8, ReadFaults::Mode::Pass,     WholeFileStatus::NotOpened,  0, 0},
        {"shorter than its size", path,                              8, ReadFaults::Mode::EndEarly, WholeFileStatus::Unreadable, 0, 2},
        {"a read fails",          path,                              8, ReadFaults::Mode::Fail,     WholeFileStatus::Unreadable, 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadFaults faults;
        faults.mode = c.mode;
        PlatformOverride use(faults);
        std::vector<std::uint8_t> bytes = {0xEE};
        EXPECT_EQ(load_whole_file(c.path.c_str(), c.capacity, bytes), c.status);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(faults.reads, c.reads);
        if (c.status == WholeFileStatus::Loaded && c.size == content.size()) {
            EXPECT_EQ(bytes, content);
        }
        // The file is released whatever the end: it opens again at once.
        if (fs::is_regular_file(c.path)) {
            Handle file = kNoHandle;
            EXPECT_EQ(system_platform().open_file(c.path.c_str(), Access::Read, file),
                      kErrorSuccess);
            EXPECT_EQ(system_platform().close_handle(file), kErrorSuccess);
        }
    }
}

}  // namespace
}  // namespace talv
