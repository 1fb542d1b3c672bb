// The backend of this build against the Windows codes kernel32 gives for each case. The same
// tests run on the POSIX build and, under Wine, on the Win32 one, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/error_words.h"
#include "common/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#if defined(_WIN32)
#include "common/platform_win32_testing.h"
#endif

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/platform_posix_testing.h"
#include "common/posix_backend.h"
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t k64K = 0x10000;

// A name as the kit hands it to the seam: UTF-8 on every system (a path's string() is in the
// code page on Windows).
std::string utf8_name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// Read-only as a user makes a file so (the attribute on Windows, no write bit on POSIX) while
// it lives; writable again when it goes, wherever the file has moved, so its folder can go.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(fs::path path) : m_path(std::move(path)) {
        set(fs::perm_options::remove);
    }
    ~ReadOnlyFile() { set(fs::perm_options::add); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    void moved_to(fs::path path) { m_path = std::move(path); }

private:
    void set(fs::perm_options change) {
        std::error_code ignored;
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write;
        fs::permissions(m_path, write, change, ignored);
    }
    fs::path m_path;
};

// The code of an open for writing, or of a create, at path; a file it gives is closed again.
WinError open_to_write(Platform& os, const std::string& path) {
    Handle file = kNoHandle;
    const WinError code = os.open_file(path.c_str(), Access::ReadWrite, file);
    if (file != kNoHandle) (void)os.close_handle(file);  // only the open's code is asked for
    return code;
}

WinError create_over(Platform& os, const std::string& path) {
    Handle file = kNoHandle;
    const WinError code = os.create_file(path.c_str(), file);
    if (file != kNoHandle) (void)os.close_handle(file);
    return code;
}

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

// The files a program writes (.vid files) and reads whole (scripts, pictures, the IPL patch).
TEST_F(PlatformBackend, FilesAreCreatedWrittenReadAndDeleted) {
    const std::string path = path_of("made.bin");
    test::write_file(path, std::vector<std::uint8_t>(0x3000, 0x77));
    Handle file = kNoHandle;
    ASSERT_EQ(os.create_file(path.c_str(), file), kErrorSuccess);
    EXPECT_EQ(fs::file_size(path), 0u);  // an existing file is emptied
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(os.write_file(file, bytes), kErrorSuccess);
    EXPECT_EQ(os.write_file(file, std::span(bytes).first(2)), kErrorSuccess);
    std::vector<std::uint8_t> none(4);
    std::size_t none_read = 99;
    EXPECT_EQ(os.read_file(file, none, none_read), kErrorAccessDenied);  // created for writing
    EXPECT_EQ(none_read, 0u);
    Handle mapping = kNoHandle;
    EXPECT_EQ(os.create_mapping(file, Access::ReadWrite, 0x10000, mapping), kErrorAccessDenied);
    EXPECT_EQ(fs::file_size(path), 7u);  // not grown
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);

    file = open(path, Access::Read);
    std::vector<std::uint8_t> got(16);
    std::size_t count = 99;
    EXPECT_EQ(os.read_file(file, got, count), kErrorSuccess);
    got.resize(count);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 1, 2}));
    EXPECT_EQ(os.read_file(file, std::span(got).first(1), count), kErrorSuccess);
    EXPECT_EQ(count, 0u);  // the end
    EXPECT_EQ(os.write_file(file, bytes), kErrorAccessDenied);  // opened for reading
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);

    EXPECT_EQ(os.delete_file(path.c_str()), kErrorSuccess);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(os.delete_file(path.c_str()), kErrorFileNotFound);
}

TEST_F(PlatformBackend, CreatingFailsWithTheWindowsCodes) {
    fs::create_directories(folder.path() / "dir");
    struct Case { std::string path; WinError code; };
    const Case cases[] = {
        {path_of("nofolder/new.bin"), kErrorPathNotFound},
        {path_of("dir"),              kErrorAccessDenied},
    };
    for (const Case& c : cases) {
        Handle file = 123;
        EXPECT_EQ(os.create_file(c.path.c_str(), file), c.code) << c.path;
        EXPECT_EQ(file, kNoHandle);
    }
    EXPECT_TRUE(fs::is_directory(path_of("dir")));
}

// Share mode 0 covers creating and deleting too: a held file keeps every byte.
TEST_F(PlatformBackend, AHeldFileIsNeitherCreatedOverNorDeleted) {
    const std::string path = path_of("held.bin");
    test::write_file(path, std::vector<std::uint8_t>(0x2000, 0x5A));
    for (Access access : {Access::Read, Access::ReadWrite}) {
        Handle held = open(path, access);
        Handle file = 123;
        EXPECT_EQ(os.create_file(path.c_str(), file), kErrorSharingViolation);
        EXPECT_EQ(file, kNoHandle);
        EXPECT_EQ(os.delete_file(path.c_str()), kErrorSharingViolation);
        EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    }
    EXPECT_EQ(test::read_file(path), std::vector<std::uint8_t>(0x2000, 0x5A));
    Handle created = kNoHandle;
    ASSERT_EQ(os.create_file(path.c_str(), created), kErrorSuccess);
    Handle second = 123;
    EXPECT_EQ(os.open_file(path.c_str(), Access::Read, second), kErrorSharingViolation);
    EXPECT_EQ(os.close_handle(created), kErrorSuccess);
}

// A read-only file is the user's: every call that would write it, replace it or remove it
// refuses it with access denied and leaves every byte; reading and holding it, and moving it
// elsewhere, go on. Tests run as root here, whom the mode bits do not stop.
TEST_F(PlatformBackend, AReadOnlyFileIsRefusedWhereverItWouldBeWrittenOrRemoved) {
    const std::string path = path_of("kept.iso");
    const std::vector<std::uint8_t> kept(0x1800, 0x5A);
    test::write_file(path, kept);
    const std::string other = make_file("other.bin", 0x800);
    const Handle source = open(make_file("source.bin", 0x900), Access::Read);
    ReadOnlyFile read_only(path);
    struct Case {
        const char* what;
        std::function<WinError()> call;
    };
    // clang-format off
    const Case cases[] = {
        {"open for writing",       [&] { return open_to_write(os, path); }},
        {"create over it",         [&] { return create_over(os, path); }},
        {"copy a held file to it", [&] { return os.copy_to_new_file(source, path.c_str()); }},
        {"delete it",             [&] { return os.delete_file(path.c_str()); }},
        {"move a file onto it",   [&] { return os.move_file(other.c_str(), path.c_str()); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), kErrorAccessDenied) << c.what;
        EXPECT_EQ(test::read_file(path), kept) << c.what;
        EXPECT_EQ(fs::file_size(other), 0x800u) << c.what;
        bool is_read_only = false;
        EXPECT_EQ(os.read_only(path.c_str(), is_read_only), kErrorSuccess);
        EXPECT_TRUE(is_read_only) << c.what;
    }
    EXPECT_EQ(os.close_handle(source), kErrorSuccess);

    // Held as well: the hold is what refuses first, as on Windows.
    Handle held = kNoHandle;
    ASSERT_EQ(os.hold_file(path.c_str(), held), kErrorSuccess);
    Handle file = 123;
    EXPECT_EQ(os.create_file(path.c_str(), file), kErrorSharingViolation);
    EXPECT_EQ(file, kNoHandle);
    EXPECT_EQ(os.delete_file(path.c_str()), kErrorSharingViolation);
    EXPECT_EQ(os.move_file(other.c_str(), path.c_str()), kErrorAccessDenied);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);

    // Read and moved away, it stays read-only.
    Handle reading = open(path, Access::Read);
    std::vector<std::uint8_t> got(0x10);
    std::size_t count = 0;
    EXPECT_EQ(os.read_file(reading, got, count), kErrorSuccess);
    EXPECT_EQ(count, got.size());
    EXPECT_EQ(os.close_handle(reading), kErrorSuccess);
    const std::string moved = path_of("moved.iso");
    ASSERT_EQ(os.move_file(path.c_str(), moved.c_str()), kErrorSuccess);
    read_only.moved_to(moved);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(test::read_file(moved), kept);
    bool is_read_only = false;
    EXPECT_EQ(os.read_only(moved.c_str(), is_read_only), kErrorSuccess);
    EXPECT_TRUE(is_read_only);
}

TEST_F(PlatformBackend, ReadOnlyTellsAReadOnlyFileFromEveryOtherName) {
    fs::create_directories(folder.path() / "dir");
    const std::string writable = make_file("writable.bin", 0x100);
    const std::string locked = make_file("locked.bin", 0x100);
    const ReadOnlyFile read_only(locked);
    struct Case { std::string path; bool read_only; };
    // clang-format off
    const Case cases[] = {
        {locked,                         true},
        {writable,                       false},
        {path_of("dir"),                 false},
        {path_of("absent.bin"),          false},
        {path_of("nofolder/absent.bin"), false},
        {locked + "/absent.bin",         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        bool is_read_only = !c.read_only;
        EXPECT_EQ(os.read_only(c.path.c_str(), is_read_only), kErrorSuccess) << c.path;
        EXPECT_EQ(is_read_only, c.read_only) << c.path;
    }
    // Writable again, it is replaced as any stale file is: the refusals came from the mode.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    Handle file = kNoHandle;
    EXPECT_EQ(os.create_file(locked.c_str(), file), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(fs::file_size(locked), 0u);
}

// Every call takes and gives names in UTF-8, letters of any script in them, whatever the code
// page of Windows (whose *A calls would make each letter it cannot spell a '?').
TEST_F(PlatformBackend, NamesAreUtf8WhateverTheCodePage) {
    const fs::path dir = folder.path() / fs::path(u8"Тест-éß-名");
    fs::create_directories(dir);
    const fs::path track = dir / fs::path(u8"дорожка-ü.iso");
    const fs::path copy = dir / fs::path(u8"копия-ñ.iso");
    const fs::path second = dir / fs::path(u8"второй-ø.iso");
    const fs::path moved = dir / fs::path(u8"перенесён-å.iso");
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};

    Handle file = kNoHandle;
    ASSERT_EQ(os.create_file(utf8_name(track).c_str(), file), kErrorSuccess);
    EXPECT_EQ(os.write_file(file, bytes), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(test::read_file(track), bytes);

    ASSERT_EQ(os.open_file(utf8_name(track).c_str(), Access::ReadWrite, file), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    ASSERT_EQ(os.hold_file(utf8_name(track).c_str(), file), kErrorSuccess);
    bool same = false;
    EXPECT_EQ(os.same_file(utf8_name(track).c_str(), file, same), kErrorSuccess);
    EXPECT_TRUE(same);
    EXPECT_EQ(os.copy_to_new_file(file, utf8_name(copy).c_str()), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(test::read_file(copy), bytes);

    std::uint64_t free = 0;
    EXPECT_EQ(os.free_space(utf8_name(dir).c_str(), free), kErrorSuccess);
    EXPECT_GT(free, 0u);
    EXPECT_EQ(os.free_space(utf8_name(track).c_str(), free), kErrorSuccess);
    test::write_file(second, bytes);
    EXPECT_EQ(os.move_file(utf8_name(second).c_str(), utf8_name(moved).c_str()), kErrorSuccess);
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(test::read_file(moved), bytes);
    {
        const ReadOnlyFile read_only(moved);
        bool is_read_only = false;
        EXPECT_EQ(os.read_only(utf8_name(moved).c_str(), is_read_only), kErrorSuccess);
        EXPECT_TRUE(is_read_only);
    }
    for (const fs::path& path : {track, copy, moved}) {
        EXPECT_EQ(os.delete_file(utf8_name(path).c_str()), kErrorSuccess) << utf8_name(path);
        EXPECT_FALSE(fs::exists(path)) << utf8_name(path);
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PlatformBackend, TheCurrentFolderIsGivenInUtf8) {
    const std::u8string name = u8"папка-é-名";
    fs::create_directories(folder.path() / fs::path(name));
    const test::ScopedCurrentDir here(folder.path() / fs::path(name));
    const std::string current = current_folder();
    EXPECT_EQ(current, utf8_name(fs::current_path()));
    EXPECT_TRUE(current.ends_with(std::string(name.begin(), name.end()))) << current;
}

// A move replaces its target whole, in one step; a held file (moved or replaced), a missing
// one or a missing folder stops it with both files as they were.
// Reads on threads run beside a thread that opens, maps and closes other files: each read
// finds its handle and its bytes however the table changes meanwhile.
TEST_F(PlatformBackend, ReadsOnThreadsRunBesideOpensAndClosesOfOtherFiles) {
    const std::string path = path_of("read.bin");
    std::vector<std::uint8_t> bytes(0x40000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    test::write_file(path, bytes);
    const Handle file = open(path, Access::Read);
    std::vector<std::string> others;
    for (int i = 0; i < 64; ++i) others.push_back(make_file("other" + std::to_string(i) + ".bin", k64K));

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            std::vector<std::uint8_t> got(0x1000);
            std::uint64_t at = t * 0x1000;
            while (!done.load()) {
                std::size_t read = 0;
                const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
                if (os.read_at(file, at, got, read) != kErrorSuccess || read != got.size() ||
                    !std::equal(got.begin(), got.end(), from)) {
                    wrong.fetch_add(1);
                }
                at = (at + 0x5000) % (bytes.size() - got.size());
            }
        });
    }
    // Enough opens and closes that the table is rebuilt many times under the readers.
    for (int round = 0; round < 300; ++round) {
        std::vector<Handle> handles;
        for (const std::string& name : others) handles.push_back(open(name, Access::Read));
        const Handle mapping = map(handles[static_cast<std::size_t>(round) % handles.size()],
                                   Access::Read, 0);
        EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
        for (const Handle handle : handles) EXPECT_EQ(os.close_handle(handle), kErrorSuccess);
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
}

TEST_F(PlatformBackend, AMoveReplacesTheTargetAndRefusesHeldOrMissingFiles) {
    const std::string from = path_of("draft.bin");
    const std::string to = path_of("final.bin");
    const std::vector<std::uint8_t> draft(0x1800, 0x3C);
    const std::vector<std::uint8_t> old(0x2000, 0x5A);
    test::write_file(from, draft);
    test::write_file(to, old);
    struct Held { std::string path; WinError code; };
    for (const Held& held_file : {Held{from, kErrorSharingViolation}, Held{to, kErrorAccessDenied}}) {
        Handle held = open(held_file.path, Access::Read);
        EXPECT_EQ(os.move_file(from.c_str(), to.c_str()), held_file.code) << held_file.path;
        EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    }
    struct Case { std::string from; std::string to; WinError code; };
    const Case cases[] = {
        {path_of("none.bin"), to,                        kErrorFileNotFound},
        {from,                path_of("nofolder/x.bin"), kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os.move_file(c.from.c_str(), c.to.c_str()), c.code) << c.from << " " << c.to;
    }
    EXPECT_EQ(test::read_file(from), draft);
    EXPECT_EQ(test::read_file(to), old);

    EXPECT_EQ(os.move_file(from.c_str(), to.c_str()), kErrorSuccess);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::read_file(to), draft);
}

#if !defined(_WIN32)

// Runs body in a child process and returns its exit status (the child exits with body's code),
// or -1 for a child ended by a signal.
template <typename Body>
int in_child(Body body, std::uint64_t file_size_limit = 0) {
    const test::ChildExit end = test::in_child(body, file_size_limit);
    return end.exited ? end.status : -1;
}

class PlatformPosix : public PlatformBackend {};

// A file of eight pages with data in pages 3 and 5 alone, the rest holes.
struct HoledFile {
    static constexpr std::size_t kPages = 8;
    static bool is_data(std::size_t page) { return page == 3 || page == 5; }
};

// Whether the file system reports the holes of path: where it does not, no page reads as
// zeros unread.
bool holes_reported(const std::string& path, std::size_t page) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    ::close(fd);
    return hole == 0 && page > 0;
}

TEST_F(PlatformPosix, AReadWriteViewReadsAsZerosExactlyOverTheHolesUntilStoredTo) {
    const std::size_t page = os.allocation_granularity();
    const std::string path = path_of("holed.bin");
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<std::uint8_t> data(page, 0x6B);
        for (std::size_t p = 0; p < HoledFile::kPages; ++p) {
            if (HoledFile::is_data(p)) {
                ASSERT_EQ(::pwrite(fd, data.data(), page, static_cast<off_t>(p * page)),
                          static_cast<ssize_t>(page));
            }
        }
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(HoledFile::kPages * page)), 0);
        ::close(fd);
    }
    const bool holes = holes_reported(path, page);
    Handle file = open(path, Access::ReadWrite);
    Handle mapping = map(file, Access::ReadWrite, 0);
    std::uint8_t* whole = nullptr;
    std::uint8_t* tail = nullptr;  // pages 4 to 7: another view of the same file
    std::uint8_t* reading = nullptr;
    ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0, whole), kErrorSuccess);
    ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 4 * page, 4 * page, tail), kErrorSuccess);
    ASSERT_EQ(os.map_view(mapping, Access::Read, 0, 0, reading), kErrorSuccess);

    struct Case {
        std::size_t at;
        std::size_t length;
        bool zeros;  // where the file system reports holes
    };
    // clang-format off
    const std::vector<Case> cases = {
        {0,                0,        false},  // empty
        {0,                page,     true},
        {0,                3 * page, true},
        {page + 100,       10,       true},
        {2 * page,         page + 1, false},  // one byte of data page 3
        {3 * page,         page,     false},
        {4 * page,         page,     true},
        {4 * page,         2 * page, false},  // reaches data page 5
        {6 * page,         2 * page, true},   // to the file's end
        {8 * page - 1,     1,        true},
        {0,                8 * page, false},
        {8 * page,         1,        false},  // outside the view
        {7 * page,         2 * page, false},  // runs out of it
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(os.view_reads_as_zeros(whole, c.at, c.length), holes && c.zeros)
            << c.at << "+" << c.length;
        EXPECT_FALSE(os.view_reads_as_zeros(reading, c.at, c.length)) << c.at << "+" << c.length;
    }
    EXPECT_EQ(os.view_reads_as_zeros(tail, 2 * page, page), holes);  // page 6
    // What it says is so: those bytes read as zeros.
    for (std::size_t i = 0; i < HoledFile::kPages * page; ++i) {
        ASSERT_EQ(whole[i], HoledFile::is_data(i / page) ? 0x6B : 0) << i;
    }

    // A store ends it for its pages, in every view of the file; the pages beside it keep it.
    const std::vector<std::uint8_t> bytes(10, 0x21);
    os.store_to_view(whole, 6 * page + 50, bytes);
    EXPECT_FALSE(os.view_reads_as_zeros(whole, 6 * page, page));
    EXPECT_FALSE(os.view_reads_as_zeros(tail, 2 * page, 1));
    EXPECT_EQ(os.view_reads_as_zeros(whole, 7 * page, page), holes);
    EXPECT_EQ(os.view_reads_as_zeros(tail, 0, page), holes);
    EXPECT_EQ(tail[2 * page + 50], 0x21);
    // So does a write through the file, at its position (0 after the open).
    ASSERT_EQ(os.write_file(file, bytes), kErrorSuccess);
    EXPECT_FALSE(os.view_reads_as_zeros(whole, 0, 1));
    EXPECT_EQ(os.view_reads_as_zeros(whole, page, page), holes);
    EXPECT_EQ(whole[9], 0x21);

    for (std::uint8_t* view : {whole, tail, reading}) EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
    EXPECT_FALSE(os.view_reads_as_zeros(whole, page, page));  // no view any more
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
}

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

// The hold of another process refuses a delete, a move of the file and a move over it, as
// share mode 0 does on Windows. The child holds the file, so this process knows nothing of it
// but its lock.
TEST_F(PlatformPosix, AnotherProcessesHoldRefusesDeletingAndMoving) {
    const std::string held_path = make_file("held.bin", 0x1000);
    const std::string other = make_file("other.bin", 0x800);
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        Handle file = kNoHandle;
        if (system_platform().open_file(held_path.c_str(), Access::Read, file)) ::_exit(1);
        char byte = 'h';
        if (::write(held[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    EXPECT_EQ(os.delete_file(held_path.c_str()), kErrorSharingViolation);
    EXPECT_EQ(os.move_file(held_path.c_str(), path_of("moved.bin").c_str()), kErrorSharingViolation);
    EXPECT_EQ(os.move_file(other.c_str(), held_path.c_str()), kErrorAccessDenied);
    EXPECT_EQ(fs::file_size(held_path), 0x1000u);
    EXPECT_TRUE(fs::exists(other));

    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int end : {held[0], held[1], release[0], release[1]}) ::close(end);
    EXPECT_EQ(os.move_file(other.c_str(), held_path.c_str()), kErrorSuccess);
    EXPECT_EQ(os.delete_file(held_path.c_str()), kErrorSuccess);
}

// In a child process whose files may not pass 0x20000 bytes, grows path to 1 MiB through a
// read-write mapping, with or without fallocate; the child's exit status is the mapping's code.
int grow_past_file_size_limit(const std::string& path, bool without_fallocate) {
    return in_child(
        [&] {
            set_fallocate_unsupported(without_fallocate);  // the child's own, gone when it exits
            Handle file = kNoHandle;
            Handle mapping = kNoHandle;
            if (system_platform().open_file(path.c_str(), Access::ReadWrite, file)) return 0u;
            return system_platform().create_mapping(file, Access::ReadWrite, 0x100000, mapping);
        },
        0x20000);
}

// Growing past what the disk (here: the file size limit) allows fails at the mapping, as on
// Windows, instead of faulting at the first write into the new bytes.
TEST_F(PlatformPosix, GrowingPastTheDiskFailsAsDiskFull) {
    const std::string path = make_file("full.bin", 0x10000);
    EXPECT_EQ(grow_past_file_size_limit(path, false), static_cast<int>(kErrorDiskFull));
    EXPECT_EQ(fs::file_size(path), 0x10000u);
}


// Within one process a second flock of a file succeeds, so the backend must know the files it
// holds itself: by device and inode, whatever name or link reaches them.
TEST_F(PlatformPosix, AHeldFileIsHeldThroughEveryNameAndLink) {
    const std::string path = path_of("track.bin");
    test::write_file(path, std::vector<std::uint8_t>(0x3000, 0x5A));
    fs::create_symlink(path, path_of("symlink.bin"));
    fs::create_hard_link(path, path_of("hardlink.bin"));
    fs::create_directories(folder.path() / "sub");
    const std::string names[] = {path, path_of("symlink.bin"), path_of("hardlink.bin"),
                                 path_of("sub/../track.bin")};
    // Held by an open file, then only by a mapping of it (a section keeps its file).
    for (bool by_mapping : {false, true}) {
        Handle held = open(path, Access::ReadWrite);
        Handle mapping = kNoHandle;
        if (by_mapping) {
            mapping = map(held, Access::ReadWrite, 0);
            EXPECT_EQ(os.close_handle(held), kErrorSuccess);
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(name + (by_mapping ? " (mapping)" : " (file)"));
            for (Access access : {Access::Read, Access::ReadWrite}) {
                Handle file = 123;
                EXPECT_EQ(os.open_file(name.c_str(), access, file), kErrorSharingViolation);
                EXPECT_EQ(file, kNoHandle);
            }
            Handle file = 123;
            EXPECT_EQ(os.create_file(name.c_str(), file), kErrorSharingViolation);
            EXPECT_EQ(file, kNoHandle);
            if (name != names[1]) {  // deleting a symlink removes the link alone
                EXPECT_EQ(os.delete_file(name.c_str()), kErrorSharingViolation);
            }
        }
        EXPECT_EQ(os.close_handle(by_mapping ? mapping : held), kErrorSuccess);
    }
    EXPECT_EQ(test::read_file(path), std::vector<std::uint8_t>(0x3000, 0x5A));
    Handle again = open(path_of("hardlink.bin"), Access::Read);  // free once released
    EXPECT_EQ(os.close_handle(again), kErrorSuccess);
    EXPECT_EQ(os.delete_file(names[1].c_str()), kErrorSuccess);
    EXPECT_TRUE(fs::exists(path));
}

// The mode bits alone decide, whoever runs the test (root may write anything): a regular file
// with no write bit is read-only, one with any write bit is not, as Wine shows such files to
// the Win32 backend.
TEST_F(PlatformPosix, AFileWithNoWriteBitIsReadOnly) {
    struct Case { mode_t mode; bool read_only; };
    // clang-format off
    const Case cases[] = {
        {0444, true}, {0400, true}, {0555, true}, {0000, true},
        {0644, false}, {0200, false}, {0020, false}, {0002, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = make_file("mode.bin", 0x100);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        bool is_read_only = !c.read_only;
        EXPECT_EQ(os.read_only(path.c_str(), is_read_only), kErrorSuccess);
        EXPECT_EQ(is_read_only, c.read_only);
        const WinError refused = c.read_only ? kErrorAccessDenied : kErrorSuccess;
        EXPECT_EQ(open_to_write(os, path), refused);
        EXPECT_EQ(os.delete_file(path.c_str()), refused);
        EXPECT_EQ(fs::exists(path), c.read_only);
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

// A hard link is the file, so it is read-only with it; a symbolic link is a name of its own,
// removed or replaced as a link, while a copy that writes through it meets the file.
TEST_F(PlatformPosix, AReadOnlyFilesLinksAreJudgedAsTheyAreRemoved) {
    const std::vector<std::uint8_t> kept(0x400, 0x6C);
    const std::string target = path_of("target.iso");
    test::write_file(target, kept);
    const ReadOnlyFile read_only(target);
    const std::string hard = path_of("hard.iso");
    const std::string soft = path_of("soft.iso");
    struct Case {
        const char* what;
        std::function<WinError(const std::string& name)> call;
        WinError hard_link, symbolic_link;
    };
    // clang-format off
    const Case cases[] = {
        {"read_only",      [&](const std::string& n) { bool r = false; const WinError c = os.read_only(n.c_str(), r); return c != kErrorSuccess ? c : r ? kErrorAccessDenied : kErrorSuccess; }, kErrorAccessDenied, kErrorSuccess},
        {"open to write",  [&](const std::string& n) { return open_to_write(os, n); }, kErrorAccessDenied, kErrorAccessDenied},
        {"create over it", [&](const std::string& n) { return create_over(os, n); }, kErrorAccessDenied, kErrorSuccess},
        {"delete it",      [&](const std::string& n) { return os.delete_file(n.c_str()); }, kErrorAccessDenied, kErrorSuccess},
        {"move onto it",   [&](const std::string& n) { const std::string from = n + ".new"; test::write_file(from, std::string("new")); return os.move_file(from.c_str(), n.c_str()); }, kErrorAccessDenied, kErrorSuccess},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool symbolic : {false, true}) {
            const std::string& name = symbolic ? soft : hard;
            std::error_code ignored;
            fs::remove(name, ignored);
            fs::remove(name + ".new", ignored);
            if (symbolic) {
                fs::create_symlink(target, name);
            } else {
                fs::create_hard_link(target, name);
            }
            EXPECT_EQ(c.call(name), symbolic ? c.symbolic_link : c.hard_link) << name;
            EXPECT_EQ(test::read_file(target), kept) << name;
            bool target_read_only = false;
            EXPECT_EQ(os.read_only(target.c_str(), target_read_only), kErrorSuccess);
            EXPECT_TRUE(target_read_only) << name;
        }
    }
}

// A FIFO, a device, a socket or a folder, reached directly or through a link, is refused at
// once with one code (a FIFO must not block the open, a device must not be read as a file).
TEST_F(PlatformPosix, OnlyRegularFilesOpen) {
    ASSERT_EQ(::mkfifo(path_of("fifo").c_str(), 0600), 0);
    fs::create_symlink(path_of("fifo"), path_of("fifo-link"));
    fs::create_symlink("/dev/zero", path_of("zero-link"));
    fs::create_symlink("/dev/urandom", path_of("urandom-link"));
    fs::create_directories(folder.path() / "dir");
    fs::create_directory_symlink(path_of("dir"), path_of("dir-link"));
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = path_of("sock");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string paths[] = {path_of("fifo"), path_of("fifo-link"), "/dev/zero",
                                 path_of("zero-link"), path_of("urandom-link"), "/dev/null",
                                 socket_path, path_of("dir"), path_of("dir-link")};
    ::alarm(20);  // a blocked open ends the test program instead of hanging the suite
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        for (Access access : {Access::Read, Access::ReadWrite}) {
            Handle file = 123;
            EXPECT_EQ(os.open_file(path.c_str(), access, file), kErrorAccessDenied);
            EXPECT_EQ(file, kNoHandle);
        }
        Handle file = 123;
        EXPECT_EQ(os.create_file(path.c_str(), file), kErrorAccessDenied);
        EXPECT_EQ(file, kNoHandle);
    }
    ::alarm(0);
    ::close(server);
    EXPECT_TRUE(fs::is_fifo(path_of("fifo")));
}

// Each errno value the backend maps, against the Windows code kernel32 gives for the same
// case (numbers as Microsoft's list states them); any other value keeps a code of its own in
// the kit's errno range, and with it the system's words.
TEST(PosixErrnoCodes, AreTheWindowsCodesOrTheErrnoRange) {
    struct Case {
        int error;
        WinError code;
    };
    // clang-format off
    const Case cases[] = {
        {ENOENT,       2},
        {ENOTDIR,      3},
        {EMFILE,       4},
        {ENFILE,       4},
        {EACCES,       5},
        {EPERM,        5},
        {EROFS,        5},
        {EISDIR,       5},
        {ENOTEMPTY,    5},
        {ENXIO,        5},
        {EBADF,        6},
        {ENOMEM,       8},
        {EIO,          29},
        {EWOULDBLOCK,  32},
        {ETXTBSY,      32},
        {EEXIST,       80},
        {EINVAL,       87},
        {ENOSPC,       112},
        {EDQUOT,       112},
        {EFBIG,        112},
        {ENOEXEC,      193},
        {ENAMETOOLONG, 206},
        {ELOOP,        3},
        {EPIPE,        232},
        {ENODEV,       0x20000000 + ENODEV},
        {EOVERFLOW,    0x20000000 + EOVERFLOW},
        {ENOSYS,       0x20000000 + ENOSYS},
        {EINTR,        0x20000000 + EINTR},
        {4321,         0x20000000 + 4321},
        {0,            87},  // not a failure's errno: no call returns it
        {-5,           87},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(posix::code_of(c.error), c.code);
        if (is_errno_code(c.code)) {
            EXPECT_EQ(error_words(c.code),
                      "errno " + std::to_string(c.error) + ": " + std::strerror(c.error));
        }
    }
}

// A call the system fails with an errno the backend has no Windows code for (a view of a file
// of sysfs, which cannot be mapped) comes back with that errno's code and words.
TEST_F(PlatformPosix, AnUnmappedErrnoComesBackWithItsOwnCodeAndWords) {
    const char* path = "/sys/kernel/mm/transparent_hugepage/enabled";
    Handle file = kNoHandle;
    if (os.open_file(path, Access::Read, file) != kErrorSuccess) {
        GTEST_SKIP() << "no " << path << " to open";
    }
    Handle mapping = kNoHandle;
    WinError code = os.create_mapping(file, Access::Read, 0, mapping);
    std::uint8_t* view = nullptr;
    if (code == kErrorSuccess) {
        code = os.map_view(mapping, Access::Read, 0, 0, view);
        if (view != nullptr) (void)os.unmap_view(view);
        EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    }
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(code, errno_code(ENODEV));
    EXPECT_EQ(error_words(code), "errno " + std::to_string(ENODEV) + ": No such device");
}

TEST_F(PlatformPosix, TheFileSizeSignalIsIgnored) {
    (void)system_platform();
    struct sigaction action {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);
}

// A write past the file size limit fails with a code the run can report, never a signal.
TEST_F(PlatformPosix, AWritePastTheFileSizeLimitFailsAsDiskFull) {
    const std::string path = path_of("written.bin");
    const test::ChildExit end = test::in_child(
        [&] {
            Handle file = kNoHandle;
            if (system_platform().create_file(path.c_str(), file)) return 1u;
            return system_platform().write_file(file, std::vector<std::uint8_t>(0x18000, 0xEE));
        },
        0x10000);
    ASSERT_TRUE(end.exited) << "signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
    EXPECT_EQ(fs::file_size(path), 0x10000u);  // what fitted was written
}

// Acts as a file system without fallocate while it lives.
class NoFallocate {
public:
    NoFallocate() { set_fallocate_unsupported(true); }
    ~NoFallocate() { set_fallocate_unsupported(false); }
    NoFallocate(const NoFallocate&) = delete;
    NoFallocate& operator=(const NoFallocate&) = delete;
};

std::uint64_t allocated_bytes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
}

// Without fallocate the space is still reserved at the call: holes and new bytes get blocks,
// bytes already there keep their values.
TEST_F(PlatformPosix, WithoutFallocateTheReservationWritesTheBlocks) {
    NoFallocate no_fallocate;
    const std::string path = path_of("sparse.bin");
    test::write_file(path, std::vector<std::uint8_t>{});
    fs::resize_file(path, 0x100000);  // one hole
    {
        std::vector<std::uint8_t> marks(0x10, 0x5A);
        Handle file = kNoHandle;
        ASSERT_EQ(os.create_file(path_of("marks.bin").c_str(), file), kErrorSuccess);
        EXPECT_EQ(os.write_file(file, marks), kErrorSuccess);
        EXPECT_EQ(os.close_handle(file), kErrorSuccess);
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, marks.data(), marks.size(), 0x48000), 0x10);
        ::close(fd);
    }
    ASSERT_LT(allocated_bytes(path), 0x100000u) << "the file system does not keep holes";
    Handle file = open(path, Access::ReadWrite);
    Handle mapping = map(file, Access::ReadWrite, 0x180000);  // grows by 0x80000
    EXPECT_GE(allocated_bytes(path), 0x180000u - 0x100000u);
    std::uint8_t* view = nullptr;
    ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0x180000, view), kErrorSuccess);
    EXPECT_GE(allocated_bytes(path), 0x180000u);
    EXPECT_EQ(view[0x47FFF], 0x00);
    EXPECT_EQ(view[0x48000], 0x5A);
    EXPECT_EQ(view[0x4800F], 0x5A);
    EXPECT_EQ(view[0x48010], 0x00);
    EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(fs::file_size(path), 0x180000u);
}

TEST_F(PlatformPosix, WithoutFallocateGrowingPastTheDiskFailsAsDiskFull) {
    const std::string path = make_file("full.bin", 0x10000);
    EXPECT_EQ(grow_past_file_size_limit(path, true), static_cast<int>(kErrorDiskFull));
    EXPECT_EQ(fs::file_size(path), 0x10000u);  // the part that fitted is given back
}

// A read-write view over bytes that all have their blocks (written, or given by an earlier
// reservation) leaves the file as it was, times too, so a later sync has nothing of it to
// write; one over a hole still gets the hole's blocks at the call. The file has data in its
// first and last 0x40000 bytes, a hole between (or blocks reserved there, not written).
TEST_F(PlatformPosix, AReadWriteViewAllocatesOnlyWhereARangeHasAHole) {
    constexpr std::uint64_t kPart = 0x40000;
    struct Case {
        std::uint64_t offset, length;
        bool over_hole, reserved_before;
    } const cases[] = {
        {0, kPart, false, false},
        {2 * kPart, kPart, false, false},
        {0, 3 * kPart, true, false},
        {kPart / 2, kPart, true, false},
        {0, 3 * kPart, false, true},
        {kPart / 2, kPart, false, true},
    };
    const std::vector<std::uint8_t> data(kPart, 0x3C);
    for (const Case& c : cases) {
        const std::string path = path_of("parts.bin");
        {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, data.data(), kPart, 0), static_cast<ssize_t>(kPart));
            ASSERT_EQ(::pwrite(fd, data.data(), kPart, 2 * kPart), static_cast<ssize_t>(kPart));
            if (c.reserved_before) {
                ASSERT_EQ(::fallocate(fd, 0, kPart, kPart), 0);
            }
            ASSERT_EQ(::fsync(fd), 0);
            const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::futimens(fd, old_times), 0);
            ::close(fd);
        }
        const int probe = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(probe, 0);
        const off_t first_hole = ::lseek(probe, 0, SEEK_HOLE);
        ::close(probe);
        if (first_hole != static_cast<off_t>(kPart)) {
            GTEST_SKIP() << "the file system does not report holes";
        }
        Handle file = open(path, Access::ReadWrite);
        Handle mapping = map(file, Access::ReadWrite, 0);
        std::uint8_t* view = nullptr;
        ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, c.offset,
                              static_cast<std::size_t>(c.length), view),
                  kErrorSuccess);
        const bool starts_in_data = c.offset < kPart || c.offset >= 2 * kPart;
        EXPECT_EQ(view[0], starts_in_data ? 0x3C : 0x00) << c.offset;
        EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
        EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
        EXPECT_EQ(os.close_handle(file), kErrorSuccess);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        if (c.over_hole) {
            const std::uint64_t hole_part = std::min(c.offset + c.length, 2 * kPart) -
                                            std::max(c.offset, kPart);
            EXPECT_GE(allocated_bytes(path), 2 * kPart + hole_part) << c.offset;
        } else {
            EXPECT_EQ(info.st_mtim.tv_sec, 1000000000) << c.offset;
            if (!c.reserved_before) {
                EXPECT_LT(allocated_bytes(path), 3 * kPart) << c.offset;  // the hole kept
            }
        }
    }
}

// Runs a shell command; true when it exited 0.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A real nearly full ext3 volume on a loop device (ext3 has no fallocate): growing past its
// free space and mapping a hole it cannot fill both fail with 112, at the call.
TEST_F(PlatformPosix, ANearlyFullExt3VolumeFailsAtTheCall) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device and a mount";
    if (!shell("command -v mkfs.ext3 >/dev/null && command -v losetup >/dev/null")) {
        GTEST_SKIP() << "needs mkfs.ext3 and losetup";
    }
    const std::string image = path_of("ext3.img");
    const std::string mount_point = path_of("mnt");
    fs::create_directories(mount_point);
    test::write_file(image, std::vector<std::uint8_t>{});
    fs::resize_file(image, 16 << 20);
    ASSERT_TRUE(shell("mkfs.ext3 -q -F -m 0 '" + image + "' >/dev/null 2>&1"));
    std::string device;
    if (std::FILE* pipe = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) device = line;
        ::pclose(pipe);
    }
    while (!device.empty() && (device.back() == '\n' || device.back() == ' ')) device.pop_back();
    if (device.empty()) GTEST_SKIP() << "no loop device could be set up";
    struct Volume {  // released on every way out of the test
        std::string device, mount_point;
        bool mounted = false;
        ~Volume() {
            if (mounted) shell("umount '" + mount_point + "'");
            shell("losetup -d '" + device + "'");
        }
    } volume{device, mount_point};
    if (!shell("mount -t ext3 '" + device + "' '" + mount_point + "' 2>/dev/null")) {
        GTEST_SKIP() << "the ext3 volume could not be mounted";
    }
    volume.mounted = true;

    const std::string track = mount_point + "/track.bin";
    test::write_file(track, std::vector<std::uint8_t>(0x100000, 0x5A));
    const std::string sparse = mount_point + "/sparse.bin";
    test::write_file(sparse, std::vector<std::uint8_t>{});
    fs::resize_file(sparse, 0x600000);
    // Fill all but about 2 MB.
    struct statvfs info {};
    ASSERT_EQ(::statvfs(mount_point.c_str(), &info), 0);
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    ASSERT_GT(free_bytes, 0x300000u);
    test::write_file(mount_point + "/fill.bin",
                     std::vector<std::uint8_t>(static_cast<std::size_t>(free_bytes - 0x200000)));

    Handle file = open(track, Access::ReadWrite);
    Handle mapping = 123;
    EXPECT_EQ(os.create_mapping(file, Access::ReadWrite, 0x600000, mapping), kErrorDiskFull);
    EXPECT_EQ(mapping, kNoHandle);
    std::uint64_t size = 0;
    EXPECT_EQ(os.get_file_size(file, size), kErrorSuccess);
    EXPECT_EQ(size, 0x100000u);
    mapping = map(file, Access::ReadWrite, 0x140000);  // what fits still grows
    std::uint8_t* view = nullptr;
    ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0x140000, view), kErrorSuccess);
    view[0x13FFFF] = 0xA5;
    EXPECT_EQ(os.flush_view(view), kErrorSuccess);
    EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(test::read_file_range(track, 0xFFFFF, 1), std::vector<std::uint8_t>{0x5A});
    EXPECT_EQ(test::read_file_range(track, 0x13FFFF, 1), std::vector<std::uint8_t>{0xA5});

    file = open(sparse, Access::ReadWrite);
    mapping = map(file, Access::ReadWrite, 0);
    view = nullptr;
    EXPECT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0x600000, view), kErrorDiskFull);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
}

#endif

#if defined(_WIN32)

// What a console is handed: the characters of the UTF-8 text, a character cut between two
// writes joined, line ends as CR LF.
TEST(ConsoleCharacters, AreTheTextsCharactersWithCrLfLineEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> writes;
        std::wstring characters;
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII lines",            {"Step 1.\n", "done\n"},                  L"Step 1.\r\ndone\r\n"},
        {"Cyrillic",               {"\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82"},  L"\u0422\u0435\u0441\u0442"},
        {"two bytes, cut",         {"a\xD0", "\xA2" "b"},                  L"a\u0422b"},
        {"three bytes, cut twice", {"\xE5", "\x90", "\x8D\n"},             L"\u540D\r\n"},
        {"four bytes, cut",        {"\xF0\x9F", "\x98\x80"},               L"\xD83D\xDE00"},
        {"no UTF-8",               {"\xFF!"},                               L"\xFFFD!"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string pending;
        std::wstring characters;
        for (const std::string& text : c.writes) characters += console_characters(pending, text);
        EXPECT_EQ(characters, c.characters) << c.what;
        EXPECT_TRUE(pending.empty()) << c.what;
    }
    std::string pending;
    EXPECT_EQ(console_characters(pending, "x\xE5\x90"), L"x");
    EXPECT_EQ(pending, "\xE5\x90");
}

#endif

// The hint may only change how memory is backed: every byte stays, whatever the span's
// alignment, and an empty span is no error.
TEST(AdviseHugePages, KeepsEveryByteOfAnyStart) {
    constexpr std::size_t kSize = std::size_t{5} << 20;  // spans more than one huge page
    std::vector<std::uint8_t> memory(kSize);
    for (std::size_t i = 0; i < kSize; ++i) memory[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const std::vector<std::uint8_t> before = memory;
    for (std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{4095}}) {
        advise_huge_pages(std::span<std::uint8_t>(memory).subspan(start));
    }
    advise_huge_pages({});
    EXPECT_EQ(memory, before);
}

}  // namespace
}  // namespace talv
