// copy_file through the platform seam: a byte copy that replaces the target, refuses to cut a
// held target or the source itself, and reports failures as the Windows codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talv::test {
namespace {

// Drives copy_file with real files in a temporary folder and judges it by the returned code and by
// what is left on disk. The fixture holds both paths, and a test may point target elsewhere before
// it calls copy(). The success cases compare bytes, length or permissions, while the held and
// linked cases check that existing content survived. The POSIX part adds links, holes and a size
// limit, which is set in a child so that the test process keeps its own.
constexpr std::uint64_t kSparseSize = 0x4000000;  // 64 MiB, mostly a hole

class CopyFile : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path source = dir.path() / "source.iso";
    std::filesystem::path target = dir.path() / "target.iso";

    // Data at the start, in the middle and in the last bytes; holes in between.
    void make_sparse_source() {
        write_file(source, std::vector<std::uint8_t>{});
        std::filesystem::resize_file(source, kSparseSize);
        // Opening with in as well as out keeps the resized length; out alone would truncate the
        // file to nothing and lose the holes.
        std::fstream out(source, std::ios::in | std::ios::out | std::ios::binary);
        // The last write starts 5 bytes before the end and is 5 bytes long, so it stops exactly at
        // kSparseSize and the file does not grow.
        for (const std::uint64_t at :
             {std::uint64_t{0}, std::uint64_t{0x1234567}, kSparseSize - 5}) {
            out.seekp(static_cast<std::streamoff>(at));
            out.write("DATA!", 5);
        }
    }

    WinError copy() const {
        return platform().copy_file(source.string().c_str(), target.string().c_str());
    }
};

TEST_F(CopyFile, ReplacesALongerTargetWithTheSourcesBytes) {
    make_sparse_source();
    // The old target has 0xA5 where the source has a hole, and is 1 MiB longer. A copy that skips
    // holes without clearing the target first would leave those bytes, and one that never shortens
    // it would leave the tail.
    write_file(target, std::vector<std::uint8_t>(0x10000, 0xA5));
    std::filesystem::resize_file(target, kSparseSize + 0x100000);
    ASSERT_EQ(copy(), kErrorSuccess);
    EXPECT_EQ(std::filesystem::file_size(target), kSparseSize);
    EXPECT_EQ(file_hash(target), file_hash(source));
    EXPECT_EQ(read_file_range(target, 0x1234567, 5),
              (std::vector<std::uint8_t>{'D', 'A', 'T', 'A', '!'}));
}

TEST_F(CopyFile, CreatesAMissingTargetAndCopiesAnEmptySource) {
    write_file(source, std::vector<std::uint8_t>{});
    ASSERT_EQ(copy(), kErrorSuccess);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

// A user may keep the original read-only; the hackable copy must still take the writes.
TEST_F(CopyFile, AReadOnlySourceGivesAWritableCopy) {
    write_file(source, std::string("original"));
    using std::filesystem::perms;
    // Only the write bits are removed, so the source can still be read.
    std::filesystem::permissions(source,
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    ASSERT_EQ(copy(), kErrorSuccess);
    EXPECT_NE(std::filesystem::status(target).permissions() & perms::owner_write, perms::none);
    EXPECT_EQ(read_file(target), read_file(source));
    // The write bit comes back at the end because a read-only file can resist deletion on Windows.
    std::filesystem::permissions(source, perms::owner_write, std::filesystem::perm_options::add);
}

struct FailCase {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing; the
    // fixture's paths reach them as arguments.
    void (*prepare)(const std::filesystem::path& source, const std::filesystem::path& target);
    WinError code;
};

// GoogleTest finds this by overload and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const FailCase aFailCases[] = {
    {"MissingSource", [](const auto&, const auto&) {}, kErrorFileNotFound},
    {"SourceIsAFolder", [](const auto& s, const auto&) { std::filesystem::create_directory(s); }, kErrorAccessDenied},
    {"TargetIsAFolder", [](const auto& s, const auto& t) { write_file(s, std::string("x")); std::filesystem::create_directory(t); }, kErrorAccessDenied},
};
// clang-format on

class CopyFileFails : public CopyFile, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CopyFileFails, WithTheWindowsCode) {
    GetParam().prepare(source, target);
    EXPECT_EQ(copy(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyFileFails, ::testing::ValuesIn(aFailCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CopyFile, IntoAMissingFolderIsPathNotFound) {
    write_file(source, std::string("x"));
    // Two levels are missing here, the folder and the file, so the code differs from the one for a
    // missing source in an existing folder.
    target = dir.path() / "no-such-folder" / "target.iso";
    EXPECT_EQ(copy(), kErrorPathNotFound);
}

// A held file is never cut, as target or as source.
TEST_F(CopyFile, AHeldTargetOrSourceIsASharingViolationAndStaysAsItWas) {
    write_file(source, std::string("new bytes"));
    write_file(target, std::string("old"));
    // The target is held first, then the source. Neither pass may change the target, so "old" is
    // expected after both.
    for (const std::filesystem::path* held : {&target, &source}) {
        Handle file = kNoHandle;
        ASSERT_EQ(platform().open_file(held->string().c_str(), Access::Read, file), kErrorSuccess);
        EXPECT_EQ(copy(), kErrorSharingViolation);
        EXPECT_EQ(platform().close_handle(file), kErrorSuccess);
        EXPECT_EQ(read_file(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    // With both handles closed the same copy succeeds, which shows that the refusals came from the
    // hold alone.
    ASSERT_EQ(copy(), kErrorSuccess);
    EXPECT_EQ(read_file(target), read_file(source));
}

TEST_F(CopyFile, ASourceIsNotCopiedOntoItself) {
    write_file(source, std::string("keep me"));
    target = source;
    EXPECT_EQ(copy(), kErrorSharingViolation);
    EXPECT_EQ(read_file(source), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

#if !defined(_WIN32)
using CopyFilePosix = CopyFile;

// Another name of the source, by a hard or a symbolic link, would be cut before it is read.
TEST_F(CopyFilePosix, ALinkToTheSourceIsNotCut) {
    write_file(source, std::string("keep me"));
    const std::filesystem::path hard = dir.path() / "hard.iso";
    const std::filesystem::path soft = dir.path() / "soft.iso";
    std::filesystem::create_hard_link(source, hard);
    std::filesystem::create_symlink(source, soft);
    for (const std::filesystem::path& link : {hard, soft}) {
        target = link;
        EXPECT_EQ(copy(), kErrorSharingViolation) << link;
        // "keep me" is 7 bytes; a target opened with truncation through either link would leave 0.
        EXPECT_EQ(std::filesystem::file_size(source), 7u);
    }
}

TEST_F(CopyFilePosix, HolesStayHoles) {
    make_sparse_source();
    ASSERT_EQ(copy(), kErrorSuccess);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // st_blocks counts units of 512 bytes. The file is 64 MiB long but must occupy less than 4
    // MiB, so a copy that writes out the zeros fails here.
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, std::uint64_t{0x400000});
    EXPECT_EQ(file_hash(target), file_hash(source));
}

// A real small disk: a file size limit below the source's size, in a child process.
TEST_F(CopyFilePosix, ADiskTooSmallIsDiskFull) {
    write_file(source, std::vector<std::uint8_t>(0x200000, 0x5A));
    const ChildExit end = in_child([&] { return copy(); }, 0x100000);
    // Writing past a file size limit raises SIGXFSZ, which ends a process by default; the child
    // must instead return the code from copy().
    ASSERT_TRUE(end.exited) << "signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
}
#endif

}  // namespace
}  // namespace talv::test
