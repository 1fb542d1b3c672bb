// The backend of this build against the Windows codes kernel32 gives for each case. The same
// tests run on the POSIX build and, under Wine, on the Win32 one, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/platform.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t k64K = 0x10000;

class PlatformBackend : public ::testing::Test {
protected:
    std::string make_file(const std::string& name, std::uint64_t size) {
        const fs::path path = folder.path() / name;
        test::write_file(path, std::vector<std::uint8_t>{});
        fs::resize_file(path, size);
        return path.string();
    }
    std::string path_of(const std::string& name) const { return (folder.path() / name).string(); }

    Handle open(const std::string& path, Access access) {
        Handle file = kNoHandle;
        EXPECT_EQ(os.open_file(path.c_str(), access, file), kErrorSuccess) << path;
        return file;
    }
    Handle map(Handle file, Access access, std::uint64_t max_size) {
        Handle mapping = kNoHandle;
        EXPECT_EQ(os.create_mapping(file, access, max_size, mapping), kErrorSuccess);
        return mapping;
    }

    Platform& os = system_platform();
    test::TempDir folder;
};

TEST_F(PlatformBackend, GranularityIsAPowerOfTwoThatDividesTheTestWindows) {
    const std::uint32_t g = os.allocation_granularity();
    EXPECT_NE(g, 0u);
    EXPECT_EQ(g & (g - 1), 0u);
    EXPECT_EQ(k64K % g, 0u);  // every view offset these tests use is a multiple of it
}

TEST_F(PlatformBackend, OpeningFailsWithTheWindowsCodes) {
    fs::create_directories(folder.path() / "dir");
    make_file("present.bin", 0x1000);
    struct Case { std::string path; Access access; WinError code; };
    // clang-format off
    const Case cases[] = {
        {path_of("absent.bin"),            Access::Read,      kErrorFileNotFound},
        {path_of("absent.bin"),            Access::ReadWrite, kErrorFileNotFound},
        {path_of("nofolder/absent.bin"),   Access::Read,      kErrorPathNotFound},
        {path_of("present.bin/absent.bin"), Access::Read,     kErrorPathNotFound},
        {"",                               Access::Read,      kErrorPathNotFound},
        {path_of("dir"),                   Access::Read,      kErrorAccessDenied},
        {path_of("dir"),                   Access::ReadWrite, kErrorAccessDenied},
    };
    // clang-format on
    for (const Case& c : cases) {
        Handle file = 123;
        EXPECT_EQ(os.open_file(c.path.c_str(), c.access, file), c.code) << c.path;
        EXPECT_EQ(file, kNoHandle);
    }
}

// Share mode 0: while a file is open, no other open of it succeeds, in any mode.
TEST_F(PlatformBackend, AnOpenFileIsHeldExclusively) {
    const std::string path = make_file("track.bin", 0x20000);
    for (Access held_access : {Access::Read, Access::ReadWrite}) {
        Handle held = open(path, held_access);
        for (Access access : {Access::Read, Access::ReadWrite}) {
            Handle second = 123;
            EXPECT_EQ(os.open_file(path.c_str(), access, second), kErrorSharingViolation);
            EXPECT_EQ(second, kNoHandle);
        }
        EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    }
    Handle again = open(path, Access::ReadWrite);  // free once it is closed
    EXPECT_EQ(os.close_handle(again), kErrorSuccess);
}

TEST_F(PlatformBackend, MappingsFailWithTheWindowsCodes) {
    struct Case {
        const char* what;
        std::uint64_t file_size;
        Access file_access, mapping_access;
        std::uint64_t max_size;
        WinError code;
    };
    // clang-format off
    const Case cases[] = {
        {"empty file, read, whole",       0,       Access::Read,      Access::Read,      0,       kErrorFileInvalid},
        {"empty file, read-write, whole", 0,       Access::ReadWrite, Access::ReadWrite, 0,       kErrorFileInvalid},
        {"read mapping past the file",    0x20000, Access::Read,      Access::Read,      0x30000, kErrorNotEnoughMemory},
        {"read-write mapping, read file", 0x20000, Access::Read,      Access::ReadWrite, 0,       kErrorAccessDenied},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string path = make_file("map.bin", c.file_size);
        Handle file = open(path, c.file_access);
        Handle mapping = 123;
        EXPECT_EQ(os.create_mapping(file, c.mapping_access, c.max_size, mapping), c.code) << c.what;
        EXPECT_EQ(mapping, kNoHandle) << c.what;
        EXPECT_EQ(os.close_handle(file), kErrorSuccess);
        EXPECT_EQ(fs::file_size(path), c.file_size) << c.what;
    }
}

TEST_F(PlatformBackend, ViewsFailUpFrontWithTheWindowsCodes) {
    const std::string path = make_file("view.bin", 0x30000);
    Handle file = open(path, Access::ReadWrite);
    Handle read_only = map(file, Access::Read, 0);
    Handle writable = map(file, Access::ReadWrite, 0);
    Handle short_map = map(file, Access::ReadWrite, 0x100);  // smaller than the file
    struct Case {
        const char* what;
        Handle mapping;
        Access access;
        std::uint64_t offset;
        std::size_t length;
        WinError code;
    };
    // clang-format off
    const Case cases[] = {
        {"whole mapping",             writable,  Access::ReadWrite, 0,       0x30000, kErrorSuccess},
        {"rest of the mapping",       read_only, Access::Read,      0x10000, 0,       kErrorSuccess},
        {"all of a short mapping",    short_map, Access::ReadWrite, 0,       0x100,   kErrorSuccess},
        {"one byte past the end",     read_only, Access::Read,      0,       0x30001, kErrorAccessDenied},
        {"past the end from inside",  writable,  Access::ReadWrite, 0x20000, 0x20000, kErrorAccessDenied},
        {"past a short mapping",      short_map, Access::ReadWrite, 0,       0x1000,  kErrorAccessDenied},
        {"starting at the end",       read_only, Access::Read,      0x30000, 0x1000,  kErrorInvalidParameter},
        {"rest, starting at the end", read_only, Access::Read,      0x30000, 0,       kErrorInvalidParameter},
        {"starting past the end",     writable,  Access::ReadWrite, 0x40000, 0x1000,  kErrorInvalidParameter},
        {"unaligned start",           read_only, Access::Read,      0x800,   0x1000,  kErrorMappedAlignment},
        {"unaligned and past the end", read_only, Access::Read,     0x40800, 0x1000,  kErrorMappedAlignment},
        {"write view, read mapping",  read_only, Access::ReadWrite, 0,       0x1000,  kErrorAccessDenied},
        {"write view past the end",   read_only, Access::ReadWrite, 0x40000, 0x1000,  kErrorAccessDenied},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::uint8_t* view = nullptr;
        EXPECT_EQ(os.map_view(c.mapping, c.access, c.offset, c.length, view), c.code) << c.what;
        if (c.code == kErrorSuccess) {
            ASSERT_NE(view, nullptr) << c.what;
            EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
        } else {
            EXPECT_EQ(view, nullptr) << c.what;
        }
    }
    for (Handle h : {short_map, writable, read_only, file}) EXPECT_EQ(os.close_handle(h), kErrorSuccess);
}

TEST_F(PlatformBackend, UnknownViewsAndHandlesAreRefused) {
    const std::string path = make_file("gone.bin", 0x10000);
    Handle file = open(path, Access::ReadWrite);
    Handle mapping = map(file, Access::ReadWrite, 0);
    std::uint8_t* view = nullptr;
    ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0x10000, view), kErrorSuccess);
    ASSERT_EQ(os.unmap_view(view), kErrorSuccess);
    EXPECT_EQ(os.flush_view(view), kErrorInvalidParameter);
    EXPECT_EQ(os.unmap_view(view), kErrorInvalidAddress);
    EXPECT_EQ(os.flush_view(nullptr), kErrorInvalidParameter);
    EXPECT_EQ(os.unmap_view(nullptr), kErrorInvalidAddress);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorInvalidHandle);
}

// A read-write mapping's maximum size grows a shorter file, with zeros, and never shrinks one.
TEST_F(PlatformBackend, AReadWriteMappingGrowsTheFileToItsMaximumSize) {
    const std::string path = make_file("grow.bin", 0x20000);
    test::write_file(path, std::vector<std::uint8_t>(0x20000, 0x5A));
    Handle file = open(path, Access::ReadWrite);
    Handle mapping = map(file, Access::ReadWrite, 0x50000);
    std::uint64_t size = 0;
    EXPECT_EQ(os.get_file_size(file, size), kErrorSuccess);
    EXPECT_EQ(size, 0x50000u);

    std::uint8_t* view = nullptr;
    ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 0x10000, 0x40000, view), kErrorSuccess);
    EXPECT_EQ(view[0x0FFFF], 0x5A);  // ISO 0x1FFFF, the old last byte
    EXPECT_EQ(view[0x10000], 0x00);  // ISO 0x20000, the first new one
    view[0x3FFFF] = 0xA5;            // ISO 0x4FFFF, the new last byte
    EXPECT_EQ(os.flush_view(view), kErrorSuccess);
    EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
    EXPECT_EQ(os.map_view(mapping, Access::ReadWrite, 0x40000, 0x10001, view), kErrorAccessDenied);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);

    mapping = map(file, Access::ReadWrite, 0x10000);  // smaller: the file keeps its size
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(fs::file_size(path), 0x50000u);
    EXPECT_EQ(test::read_file_range(path, 0x4FFFF, 1), std::vector<std::uint8_t>{0xA5});
}

#if !defined(_WIN32)

// Runs body in a child process and returns its exit status (the child exits with body's code).
template <typename Body>
int in_child(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(static_cast<int>(body()));
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PlatformPosix : public PlatformBackend {};

TEST_F(PlatformPosix, AnotherProcessCannotOpenAHeldFile) {
    const std::string path = make_file("held.bin", 0x10000);
    Handle held = open(path, Access::Read);
    EXPECT_EQ(in_child([&] {
                  Handle file = kNoHandle;
                  return system_platform().open_file(path.c_str(), Access::Read, file);
              }),
              static_cast<int>(kErrorSharingViolation));
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    EXPECT_EQ(in_child([&] {
                  Handle file = kNoHandle;
                  return system_platform().open_file(path.c_str(), Access::Read, file);
              }),
              static_cast<int>(kErrorSuccess));
}

// Growing past what the disk (here: the file size limit) allows fails at the mapping, as on
// Windows, instead of faulting at the first write into the new bytes.
TEST_F(PlatformPosix, GrowingPastTheDiskFailsAsDiskFull) {
    const std::string path = make_file("full.bin", 0x10000);
    EXPECT_EQ(in_child([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{0x20000, 0x20000};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  Handle file = kNoHandle;
                  Handle mapping = kNoHandle;
                  if (system_platform().open_file(path.c_str(), Access::ReadWrite, file)) return 0u;
                  return system_platform().create_mapping(file, Access::ReadWrite, 0x100000,
                                                          mapping);
              }),
              static_cast<int>(kErrorDiskFull));
    EXPECT_EQ(fs::file_size(path), 0x10000u);
}

#endif

}  // namespace
}  // namespace talv
