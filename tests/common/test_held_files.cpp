// A file made to be kept (a draft): copied new and held read-write from its creation, renamed or
// removed through its handle, never open to anyone else in between. Both backends run these.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

class HeldFiles : public ::testing::Test {
protected:
    std::string path_of(const std::string& name) const { return (folder.path() / name).string(); }

    // A copy of the source kept held, checked to be readable and writable through its handle.
    Handle kept_copy(const std::string& name) {
        Handle kept = kNoHandle;
        EXPECT_EQ(os.copy_to_new_file(source, path_of(name).c_str(), FileRange{}, &kept),
                  kErrorSuccess);
        EXPECT_NE(kept, kNoHandle);
        return kept;
    }
    bool openable(const std::string& name) {
        Handle file = kNoHandle;
        if (os.open_file(path_of(name).c_str(), Access::Read, file) != kErrorSuccess) return false;
        EXPECT_EQ(os.close_handle(file), kErrorSuccess);
        return true;
    }

    void SetUp() override {
        test::write_file(path_of("source.iso"), bytes);
        ASSERT_EQ(os.hold_file(path_of("source.iso").c_str(), source), kErrorSuccess);
    }
    void TearDown() override { EXPECT_EQ(os.close_handle(source), kErrorSuccess); }

    Platform& os = system_platform();
    test::TempDir folder;
    const std::vector<std::uint8_t> bytes = test::random_bytes(0x23456, 5);
    Handle source = kNoHandle;
};

TEST_F(HeldFiles, AKeptCopyIsHeldReadableAndWritableUntilClosed) {
    const Handle kept = kept_copy("draft.iso");
    std::vector<std::uint8_t> back(bytes.size() + 10);
    std::size_t read = 0;
    ASSERT_EQ(os.read_at(kept, 0, back, read), kErrorSuccess);
    EXPECT_EQ(read, bytes.size());
    back.resize(read);
    EXPECT_EQ(back, bytes);
    Handle mapping = kNoHandle;
    ASSERT_EQ(os.create_mapping(kept, Access::ReadWrite, 0, mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_FALSE(openable("draft.iso"));  // held: nobody else opens it
    EXPECT_EQ(os.close_handle(kept), kErrorSuccess);
    EXPECT_TRUE(openable("draft.iso"));
    EXPECT_EQ(test::read_file(path_of("draft.iso")), bytes);
}

TEST_F(HeldFiles, ARenamedFileStaysHeldUnderItsNewName) {
    test::write_file(path_of("edition.iso"), std::string("the last good edition"));
    const Handle kept = kept_copy("draft.iso");
    ASSERT_EQ(os.rename_held(kept, path_of("edition.iso").c_str()), kErrorSuccess);
    EXPECT_FALSE(fs::exists(path_of("draft.iso")));
    EXPECT_FALSE(openable("edition.iso"));
    // Still the same open file: it reads and is renamed again through the handle.
    std::vector<std::uint8_t> first(16);
    std::size_t read = 0;
    EXPECT_EQ(os.read_at(kept, 0, first, read), kErrorSuccess);
    EXPECT_EQ(read, first.size());
    EXPECT_EQ(os.close_handle(kept), kErrorSuccess);
    EXPECT_EQ(test::read_file(path_of("edition.iso")), bytes);
}

TEST_F(HeldFiles, ARenameOverAFileHeldElsewhereIsRefusedAndKeepsTheName) {
    test::write_file(path_of("edition.iso"), std::string("held by an emulator"));
    Handle other = kNoHandle;
    ASSERT_EQ(os.open_file(path_of("edition.iso").c_str(), Access::Read, other), kErrorSuccess);
    const Handle kept = kept_copy("draft.iso");
    EXPECT_EQ(os.rename_held(kept, path_of("edition.iso").c_str()), kErrorAccessDenied);
    EXPECT_EQ(os.close_handle(other), kErrorSuccess);
    EXPECT_EQ(os.close_handle(kept), kErrorSuccess);
    EXPECT_EQ(test::read_file(path_of("draft.iso")), bytes);
    EXPECT_EQ(test::read_file(path_of("edition.iso")),
              std::vector<std::uint8_t>({'h', 'e', 'l', 'd', ' ', 'b', 'y', ' ', 'a', 'n', ' ',
                                         'e', 'm', 'u', 'l', 'a', 't', 'o', 'r'}));
}

TEST_F(HeldFiles, ADeletedFileIsGoneAndItsHandleClosed) {
    const Handle kept = kept_copy("draft.iso");
    EXPECT_EQ(os.delete_held(kept), kErrorSuccess);
    EXPECT_FALSE(fs::exists(path_of("draft.iso")));
    std::uint64_t size = 0;
    EXPECT_NE(os.get_file_size(kept, size), kErrorSuccess);  // closed
}

TEST_F(HeldFiles, AFailedCopyKeepsNothingOpen) {
    Handle kept = kNoHandle;
    EXPECT_EQ(os.copy_to_new_file(source, path_of("no-folder/draft.iso").c_str(), FileRange{},
                                  &kept),
              kErrorPathNotFound);
    EXPECT_EQ(kept, kNoHandle);
}

#if !defined(_WIN32)
// POSIX holds are advisory: another process may rename the held file away and put another in
// its place. That one is neither renamed nor removed in its stead.
TEST_F(HeldFiles, ANameThatNoLongerLeadsToTheHeldFileIsLeftAlone) {
    const Handle kept = kept_copy("draft.iso");
    fs::rename(path_of("draft.iso"), path_of("moved.iso"));
    test::write_file(path_of("draft.iso"), std::string("someone else's"));
    EXPECT_EQ(os.rename_held(kept, path_of("edition.iso").c_str()), kErrorFileNotFound);
    EXPECT_EQ(os.delete_held(kept), kErrorFileNotFound);
    EXPECT_TRUE(fs::exists(path_of("draft.iso")));
    EXPECT_FALSE(fs::exists(path_of("edition.iso")));
    EXPECT_EQ(test::read_file(path_of("moved.iso")), bytes);
}
#endif

}  // namespace
}  // namespace talv
