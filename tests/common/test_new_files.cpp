// The seam calls a safe build stands on: every created file new (a stale name removed, a link
// never followed, a folder or FIFO refused), a file held read-only for a run, a copy from it
// that grows as it goes, the free space of a volume. Both backends run these tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

class NewFiles : public ::testing::Test {
protected:
    std::string path_of(const std::string& name) const { return (folder.path() / name).string(); }
    std::string make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        test::write_file(path_of(name), bytes);
        return path_of(name);
    }
    Handle hold(const std::string& path) {
        Handle file = kNoHandle;
        EXPECT_EQ(os.hold_file(path.c_str(), file), kErrorSuccess) << path;
        return file;
    }

    Platform& os = system_platform();
    test::TempDir folder;
    const std::vector<std::uint8_t> original = pattern(0x3000, 1);
};

// A stale regular file is replaced by a new one: its old bytes are gone, the file is another.
TEST_F(NewFiles, AStaleFileIsReplacedByANewOne) {
    const std::string path = make("stale.vid", original);
    Handle old = hold(path);
    Handle file = 123;
    EXPECT_EQ(os.create_file(path.c_str(), file), kErrorSharingViolation);  // held: kept
    EXPECT_EQ(file, kNoHandle);
    EXPECT_EQ(os.close_handle(old), kErrorSuccess);
    EXPECT_EQ(test::read_file(path), original);

    ASSERT_EQ(os.create_file(path.c_str(), file), kErrorSuccess);
    EXPECT_EQ(fs::file_size(path), 0u);
    const std::vector<std::uint8_t> bytes = {9, 8, 7};
    EXPECT_EQ(os.write_file(file, bytes), kErrorSuccess);
    EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    EXPECT_EQ(test::read_file(path), bytes);
}

TEST_F(NewFiles, AFolderAtTheNameIsRefusedAndStays) {
    fs::create_directories(folder.path() / "dir" / "inside");
    Handle file = 123;
    EXPECT_EQ(os.create_file(path_of("dir").c_str(), file), kErrorAccessDenied);
    EXPECT_EQ(file, kNoHandle);
    EXPECT_TRUE(fs::is_directory(folder.path() / "dir" / "inside"));
}

// Held for a run: readable and mappable through the handle, readable by name for others, and
// every open, second hold, create, delete or move of it in this process refused.
TEST_F(NewFiles, AHeldFileIsReadByOthersAndRefusesEverythingElse) {
    const std::string path = make("original.iso", original);
    Handle held = hold(path);
    Handle other = 123;
    EXPECT_EQ(os.hold_file(path.c_str(), other), kErrorSharingViolation);
    EXPECT_EQ(other, kNoHandle);
    for (Access access : {Access::Read, Access::ReadWrite}) {
        EXPECT_EQ(os.open_file(path.c_str(), access, other), kErrorSharingViolation);
    }
    EXPECT_EQ(os.create_file(path.c_str(), other), kErrorSharingViolation);
    EXPECT_EQ(os.delete_file(path.c_str()), kErrorSharingViolation);
    EXPECT_NE(os.move_file(path.c_str(), path_of("moved.iso").c_str()), kErrorSuccess);
    const std::string stranger = make("stranger.iso", pattern(0x100, 3));
    EXPECT_NE(os.move_file(stranger.c_str(), path.c_str()), kErrorSuccess);
    EXPECT_EQ(test::read_file(path), original);  // another reader, by name

    std::vector<std::uint8_t> got(0x10);
    std::size_t count = 0;
    EXPECT_EQ(os.read_file(held, got, count), kErrorSuccess);
    EXPECT_EQ(count, 0x10u);
    EXPECT_EQ(got, std::vector<std::uint8_t>(original.begin(), original.begin() + 0x10));
    Handle mapping = kNoHandle;
    ASSERT_EQ(os.create_mapping(held, Access::Read, 0, mapping), kErrorSuccess);
    std::uint8_t* view = nullptr;
    ASSERT_EQ(os.map_view(mapping, Access::Read, 0, 0x3000, view), kErrorSuccess);
    EXPECT_EQ(std::vector<std::uint8_t>(view, view + 0x3000), original);
    EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
    EXPECT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0x1000, view), kErrorAccessDenied);
    EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);

    held = hold(path);  // free again once released
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
}

TEST_F(NewFiles, SameFileTellsWhetherTheNameStillLeadsToTheHeldFile) {
    const std::string path = make("original.iso", original);
    make("other.iso", original);
    Handle held = hold(path);
    struct Case { std::string path; bool same; };
    const Case cases[] = {
        {path, true},
        {path_of("sub/../original.iso"), true},
        {path_of("other.iso"), false},
        {path_of("absent.iso"), false},
        {path_of("nofolder/absent.iso"), false},
    };
    fs::create_directories(folder.path() / "sub");
    for (const Case& c : cases) {
        bool same = !c.same;
        EXPECT_EQ(os.same_file(c.path.c_str(), held, same), kErrorSuccess) << c.path;
        EXPECT_EQ(same, c.same) << c.path;
    }
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
}

// The copy is the source's bytes, whatever the held handle's position, and the handle reads
// on from where it was.
TEST_F(NewFiles, ACopyFromAHeldFileIsItsBytesAndLeavesItsPosition) {
    const std::vector<std::uint8_t> big = pattern(0x250123, 5);
    const std::string path = make("original.iso", big);
    Handle held = hold(path);
    std::vector<std::uint8_t> first(0x10);
    std::size_t count = 0;
    ASSERT_EQ(os.read_file(held, first, count), kErrorSuccess);
    make("copy.iso", original);  // a stale copy
    EXPECT_EQ(os.copy_to_new_file(held, path_of("copy.iso").c_str()), kErrorSuccess);
    EXPECT_EQ(test::read_file(path_of("copy.iso")), big);
    std::vector<std::uint8_t> next(0x10);
    ASSERT_EQ(os.read_file(held, next, count), kErrorSuccess);
    EXPECT_EQ(next, std::vector<std::uint8_t>(big.begin() + 0x10, big.begin() + 0x20));
    // Onto the held file itself, or into a missing folder: refused, the source untouched.
    EXPECT_EQ(os.copy_to_new_file(held, path.c_str()), kErrorSharingViolation);
    EXPECT_EQ(os.copy_to_new_file(held, path_of("nofolder/copy.iso").c_str()),
              kErrorPathNotFound);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    EXPECT_EQ(test::read_file(path), big);
}

// A user may keep the original read-only; the copy must still take the programs' writes. An
// empty source gives an empty copy.
TEST_F(NewFiles, ACopyOfAReadOnlyOrEmptySourceIsAWritableFileOfItsBytes) {
    for (const std::size_t size : {std::size_t{0x1800}, std::size_t{0}}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> bytes = pattern(size, 3);
        const std::string path = make("kept.iso", bytes);
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write |
                                  fs::perms::others_write, fs::perm_options::remove);
        Handle held = hold(path);
        const std::string copy = path_of("copy.iso");
        EXPECT_EQ(os.copy_to_new_file(held, copy.c_str()), kErrorSuccess);
        EXPECT_EQ(os.close_handle(held), kErrorSuccess);
        EXPECT_EQ(test::read_file(copy), bytes);
        Handle written = kNoHandle;
        EXPECT_EQ(os.open_file(copy.c_str(), Access::ReadWrite, written), kErrorSuccess);
        if (written != kNoHandle) {
            EXPECT_EQ(os.close_handle(written), kErrorSuccess);
        }
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(path);
        fs::remove(copy);
    }
}

TEST_F(NewFiles, FreeSpaceIsTheVolumesForAFolderOrAFile) {
    const std::string path = make("file.bin", original);
    std::uint64_t of_folder = 0;
    std::uint64_t of_file = 0;
    EXPECT_EQ(os.free_space(folder.path().string().c_str(), of_folder), kErrorSuccess);
    EXPECT_EQ(os.free_space(path.c_str(), of_file), kErrorSuccess);
    EXPECT_GT(of_folder, 0u);
    // The same volume; other writers may move it a little between the two asks.
    const std::uint64_t gap = of_folder > of_file ? of_folder - of_file : of_file - of_folder;
    EXPECT_LT(gap, std::uint64_t{64} << 20);
    const fs::space_info space = fs::space(folder.path());
    const std::uint64_t gap_to_library =
        of_folder > space.available ? of_folder - space.available : space.available - of_folder;
    EXPECT_LT(gap_to_library, std::uint64_t{64} << 20);
    std::uint64_t none = 5;
    EXPECT_NE(os.free_space(path_of("nofolder/absent").c_str(), none), kErrorSuccess);
}

#if !defined(_WIN32)

// A read-only file of someone else's, for the cases to lead to.
void make_read_only(const std::string& path) {
    test::write_file(path, std::string("kept read-only"));  // the bytes the case checks
    ::chmod(path.c_str(), 0444);
}

// For each kind of name a stale file can be: links are removed as links (what they lead to
// keeps every byte) and the name becomes a new regular file; a folder, a FIFO or a device, or a
// link to one, is refused with kErrorAccessDenied and stays as it was, and so is a read-only
// file or a hard link of one (the same file), while a symbolic link to one goes as a link.
TEST_F(NewFiles, EveryKindOfStaleNameIsRemovedAsItselfOrRefused) {
    test::TempDir outside;
    const std::string outside_file = (outside.path() / "precious.bin").string();
    struct Case {
        const char* what;
        void (*make)(const std::string& name, const std::string& original,
                     const std::string& outside);
        WinError code;
    };
    // clang-format off
    const Case cases[] = {
        {"symlink to the original",   [](const std::string& n, const std::string& o, const std::string&) { fs::create_symlink(o, n); }, kErrorSuccess},
        {"hard link to the original", [](const std::string& n, const std::string& o, const std::string&) { fs::create_hard_link(o, n); }, kErrorSuccess},
        {"symlink outside",           [](const std::string& n, const std::string&, const std::string& x) { fs::create_symlink(x, n); }, kErrorSuccess},
        {"dangling symlink",          [](const std::string& n, const std::string&, const std::string& x) { fs::create_symlink(x + ".none", n); }, kErrorSuccess},
        {"symlink loop",              [](const std::string& n, const std::string&, const std::string&) { fs::create_symlink(n, n); }, kErrorSuccess},
        {"FIFO",                      [](const std::string& n, const std::string&, const std::string&) { ::mkfifo(n.c_str(), 0600); }, kErrorAccessDenied},
        {"symlink to a FIFO",         [](const std::string& n, const std::string&, const std::string& x) { ::mkfifo((x + ".fifo").c_str(), 0600); fs::create_symlink(x + ".fifo", n); }, kErrorAccessDenied},
        {"symlink to a device",       [](const std::string& n, const std::string&, const std::string&) { fs::create_symlink("/dev/null", n); }, kErrorAccessDenied},
        {"folder",                    [](const std::string& n, const std::string&, const std::string&) { fs::create_directory(n); }, kErrorAccessDenied},
        {"symlink to a folder",       [](const std::string& n, const std::string&, const std::string& x) { fs::create_directory_symlink(fs::path(x).parent_path(), n); }, kErrorAccessDenied},
        {"read-only file",            [](const std::string& n, const std::string&, const std::string&) { make_read_only(n); }, kErrorAccessDenied},
        {"hard link to a read-only file", [](const std::string& n, const std::string&, const std::string& x) { make_read_only(x + ".ro"); fs::create_hard_link(x + ".ro", n); }, kErrorAccessDenied},
        {"symlink to a read-only file", [](const std::string& n, const std::string&, const std::string& x) { make_read_only(x + ".ro"); fs::create_symlink(x + ".ro", n); }, kErrorSuccess},
    };
    // clang-format on
    ::alarm(20);  // a FIFO that blocked would end the test program, not hang the suite
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = make("original.iso", original);
        test::write_file(outside_file, original);
        const std::string name = path_of("edition.log");
        c.make(name, source, outside_file);
        struct stat before {};
        ASSERT_EQ(::lstat(name.c_str(), &before), 0);
        Handle file = 123;
        EXPECT_EQ(os.create_file(name.c_str(), file), c.code);
        if (c.code == kErrorSuccess) {
            const std::vector<std::uint8_t> text = {'l', 'o', 'g'};
            EXPECT_EQ(os.write_file(file, text), kErrorSuccess);
            EXPECT_EQ(os.close_handle(file), kErrorSuccess);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(test::read_file(name), text);
        } else {
            EXPECT_EQ(file, kNoHandle);
            struct stat after {};
            ASSERT_EQ(::lstat(name.c_str(), &after), 0);  // still there, as it was
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(test::read_file(source), original);
        EXPECT_EQ(test::read_file(outside_file), original);
        if (fs::exists(outside_file + ".ro")) {
            const std::string text = "kept read-only";
            EXPECT_EQ(test::read_file(outside_file + ".ro"),
                      std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        fs::remove_all(name);
        fs::remove(source);
        fs::remove(outside_file + ".fifo");
        fs::remove(outside_file + ".ro");
    }
    ::alarm(0);
}

// A link to a file that is held (the original of a run) is refused like the file itself.
TEST_F(NewFiles, ALinkToAHeldFileIsRefused) {
    const std::string path = make("original.iso", original);
    fs::create_symlink(path, path_of("sym.log"));
    fs::create_hard_link(path, path_of("hard.log"));
    Handle held = hold(path);
    for (const char* name : {"sym.log", "hard.log"}) {
        Handle file = 123;
        EXPECT_EQ(os.create_file(path_of(name).c_str(), file), kErrorSharingViolation) << name;
    }
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    EXPECT_TRUE(fs::is_symlink(path_of("sym.log")));
    EXPECT_EQ(test::read_file(path), original);
}

// Another process that holds the file refuses a second holder at once, and still lets a reader
// read it by name.
TEST_F(NewFiles, ASecondHolderInAnotherProcessIsRefusedAtOnce) {
    const std::string path = make("original.iso", original);
    Handle held = hold(path);
    const test::ChildExit end = test::in_child([&] {
        Handle file = kNoHandle;
        const WinError code = system_platform().hold_file(path.c_str(), file);
        return code == kErrorSharingViolation && test::read_file(path) == original ? 0u : 1u;
    });
    EXPECT_TRUE(end.exited && end.status == 0) << end.status;
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
}

// After a rename of another file into its place, the name leads elsewhere.
TEST_F(NewFiles, SameFileSeesAFileRenamedIntoThePlace) {
    const std::string path = make("original.iso", original);
    const std::string other = make("other.iso", original);
    Handle held = hold(path);
    fs::rename(other, path);  // what the lock cannot stop
    bool same = true;
    EXPECT_EQ(os.same_file(path.c_str(), held, same), kErrorSuccess);
    EXPECT_FALSE(same);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
}

// Holes of the source stay holes, a trailing hole comes out as its size at the end, and a copy
// stopped by a full disk (here a file size limit) is shorter than the source.
TEST_F(NewFiles, ACopyKeepsHolesAndACutOneIsShort) {
    const std::string path = path_of("sparse.iso");
    test::write_file(path, std::vector<std::uint8_t>{});
    fs::resize_file(path, 0x400000);
    {
        Handle file = kNoHandle;
        ASSERT_EQ(os.open_file(path.c_str(), Access::ReadWrite, file), kErrorSuccess);
        Handle mapping = kNoHandle;
        ASSERT_EQ(os.create_mapping(file, Access::ReadWrite, 0, mapping), kErrorSuccess);
        std::uint8_t* view = nullptr;
        ASSERT_EQ(os.map_view(mapping, Access::ReadWrite, 0x100000, 0x10000, view), kErrorSuccess);
        std::copy(original.begin(), original.end(), view);
        EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
        EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
        EXPECT_EQ(os.close_handle(file), kErrorSuccess);
    }
    Handle held = hold(path);
    const std::string copy = path_of("copy.iso");
    EXPECT_EQ(os.copy_to_new_file(held, copy.c_str()), kErrorSuccess);
    EXPECT_EQ(test::file_hash(copy), test::file_hash(path));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 0x400000u);

    const std::string dense = make("dense.iso", pattern(0x300000, 9));
    Handle dense_held = hold(dense);
    const test::ChildExit end = test::in_child(
        [&] { return system_platform().copy_to_new_file(dense_held, copy.c_str()); }, 0x110000);
    ASSERT_TRUE(end.exited) << "signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
    EXPECT_LE(fs::file_size(copy), 0x110000u);
    EXPECT_EQ(test::read_file_range(copy, 0, 0x1000), test::read_file_range(dense, 0, 0x1000));
    EXPECT_EQ(os.close_handle(dense_held), kErrorSuccess);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
}

#endif

}  // namespace
}  // namespace talv
