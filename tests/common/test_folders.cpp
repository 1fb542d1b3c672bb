// The folder calls of this build's backend on real folders, against the Windows codes kernel32
// gives for each case: the same table runs on the POSIX build and, under Wine, on the Win32 one.
// Links and read-only folders are made on POSIX alone (Wine makes no link, and keeps no
// read-only attribute on a folder); a link is never followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "common/platform.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

const std::string kBytes = "a few bytes of a stand-in file";

// Writable again, whatever the test did, so its folder can go.
void make_writable(const fs::path& path) {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
}

void make_read_only(const fs::path& path) {
    const fs::perms write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, write, fs::perm_options::remove);
}

// What is at a name, in words a failure message can show: a refused call leaves it so.
std::string what_is_at(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
    if (fs::is_directory(status)) {
        std::string words = "folder of";
        for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
            words += " " + entry.path().filename().string();
        }
        return words;
    }
    if (fs::is_regular_file(status)) return "file of " + std::to_string(fs::file_size(path));
    return "nothing";
}

// What is at "name" (or not) before a call.
enum class Scene {
    Nothing,
    NoFolderAbove,  // "name" is asked for as "missing/name"
    EmptyFolder,
    FullFolder,  // holds a file
    File,
    ReadOnlyFolder,
    LinkToFolder,  // POSIX: a link to a folder outside
    DanglingLink,  // POSIX: a link that leads nowhere
};

// The calls, each at "name": Create and Remove it, list it (Entries), move it to "moved"
// (MoveFrom), or move the folder "source" onto it (MoveTo).
enum class Call { Create, Remove, Entries, MoveFrom, MoveTo };

struct FolderCase {
    const char* name;
    Scene scene;
    Call call;
    WinError code;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const FolderCase aFolderCases[] = {
    {"CreateNew",                Scene::Nothing,        Call::Create,   kErrorSuccess},
    {"CreateOverAFolder",        Scene::EmptyFolder,    Call::Create,   kErrorAlreadyExists},
    {"CreateOverAFile",          Scene::File,           Call::Create,   kErrorAlreadyExists},
    {"CreateWithNoFolderAbove",  Scene::NoFolderAbove,  Call::Create,   kErrorPathNotFound},
    {"RemoveEmpty",              Scene::EmptyFolder,    Call::Remove,   kErrorSuccess},
    {"RemoveFull",               Scene::FullFolder,     Call::Remove,   kErrorDirNotEmpty},
    {"RemoveAFile",              Scene::File,           Call::Remove,   kErrorAccessDenied},
    {"RemoveNothing",            Scene::Nothing,        Call::Remove,   kErrorFileNotFound},
    {"RemoveWithNoFolderAbove",  Scene::NoFolderAbove,  Call::Remove,   kErrorPathNotFound},
    {"EntriesOfAFolder",         Scene::FullFolder,     Call::Entries,  kErrorSuccess},
    {"EntriesOfAFile",           Scene::File,           Call::Entries,  kErrorAccessDenied},
    {"EntriesOfNothing",         Scene::Nothing,        Call::Entries,  kErrorFileNotFound},
    {"EntriesWithNoFolderAbove", Scene::NoFolderAbove,  Call::Entries,  kErrorPathNotFound},
    {"MoveAFolder",              Scene::FullFolder,     Call::MoveFrom, kErrorSuccess},
    {"MoveAFile",                Scene::File,           Call::MoveFrom, kErrorAccessDenied},
    {"MoveNothing",              Scene::Nothing,        Call::MoveFrom, kErrorFileNotFound},
    {"MoveOntoNothing",          Scene::Nothing,        Call::MoveTo,   kErrorSuccess},
    {"MoveOntoAnEmptyFolder",    Scene::EmptyFolder,    Call::MoveTo,   kErrorAlreadyExists},
    {"MoveOntoAFile",            Scene::File,           Call::MoveTo,   kErrorAlreadyExists},
    {"MoveWithNoFolderAbove",    Scene::NoFolderAbove,  Call::MoveTo,   kErrorPathNotFound},
#if !defined(_WIN32)
    {"RemoveReadOnly",           Scene::ReadOnlyFolder, Call::Remove,   kErrorAccessDenied},
    {"MoveAReadOnlyFolder",      Scene::ReadOnlyFolder, Call::MoveFrom, kErrorSuccess},
    {"CreateOverALink",          Scene::DanglingLink,   Call::Create,   kErrorAlreadyExists},
    {"RemoveALinkToAFolder",     Scene::LinkToFolder,   Call::Remove,   kErrorAccessDenied},
    {"EntriesOfALinkToAFolder",  Scene::LinkToFolder,   Call::Entries,  kErrorAccessDenied},
    {"MoveALinkToAFolder",       Scene::LinkToFolder,   Call::MoveFrom, kErrorAccessDenied},
    {"MoveOntoALinkToAFolder",   Scene::LinkToFolder,   Call::MoveTo,   kErrorAlreadyExists},
    {"MoveOntoADanglingLink",    Scene::DanglingLink,   Call::MoveTo,   kErrorAlreadyExists},
#endif
};
// clang-format on

class FolderCalls : public ::testing::TestWithParam<FolderCase> {
protected:
    FolderCalls() : m_cwd(m_folder.path()) {
        fs::create_directory("outside");
        test::write_file("outside/kept.bin", kBytes);
        fs::create_directory("source");
        test::write_file("source/inside.bin", kBytes);
    }
    ~FolderCalls() override { make_writable("name"); }

    // The name the call is given, once its scene is set.
    std::string set(Scene scene) {
        switch (scene) {
            case Scene::Nothing: break;
            case Scene::NoFolderAbove: return "missing/name";
            case Scene::EmptyFolder: fs::create_directory("name"); break;
            case Scene::FullFolder:
                fs::create_directory("name");
                test::write_file("name/held.bin", kBytes);
                break;
            case Scene::File: test::write_file("name", kBytes); break;
            case Scene::ReadOnlyFolder:
                fs::create_directory("name");
                make_read_only("name");
                break;
            case Scene::LinkToFolder: fs::create_directory_symlink("outside", "name"); break;
            case Scene::DanglingLink: fs::create_symlink("nowhere", "name"); break;
        }
        return "name";
    }

    WinError call(Call call, const std::string& name) {
        Platform& os = system_platform();
        std::vector<FolderEntry> entries;
        switch (call) {
            case Call::Create: return os.create_folder(name.c_str());
            case Call::Remove: return os.remove_folder(name.c_str());
            case Call::Entries: return os.folder_entries(name.c_str(), entries);
            case Call::MoveFrom: return os.move_folder(name.c_str(), "moved");
            case Call::MoveTo: return os.move_folder("source", name.c_str());
        }
        return kErrorInvalidParameter;
    }

private:
    test::TempDir m_folder;
    test::ScopedCurrentDir m_cwd;
};

TEST_P(FolderCalls, SucceedOrRefuseWithTheWindowsCodeAndLeaveTheNameAsItWas) {
    const FolderCase& c = GetParam();
    const std::string name = set(c.scene);
    const std::string before = what_is_at(name);
    const std::string source_before = what_is_at("source");
    ASSERT_EQ(call(c.call, name), c.code);
    EXPECT_EQ(what_is_at("outside"), "folder of kept.bin");  // a link's folder, never touched
    if (c.code != kErrorSuccess) {
        EXPECT_EQ(what_is_at(name), before);
        EXPECT_EQ(what_is_at("source"), source_before);
        EXPECT_FALSE(fs::exists(fs::symlink_status("moved")));
        return;
    }
    switch (c.call) {
        case Call::Create: EXPECT_EQ(what_is_at(name), "folder of"); break;
        case Call::Remove: EXPECT_EQ(what_is_at(name), "nothing"); break;
        case Call::Entries: EXPECT_EQ(what_is_at(name), before); break;
        case Call::MoveFrom:
            EXPECT_EQ(what_is_at(name), "nothing");
            EXPECT_EQ(what_is_at("moved"), before);
            make_writable("moved");
            break;
        case Call::MoveTo:
            EXPECT_EQ(what_is_at(name), source_before);
            EXPECT_EQ(what_is_at("source"), "nothing");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderCalls, ::testing::ValuesIn(aFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& param) {
                             return std::string(param.param.name);
                         });

class Folders : public ::testing::Test {
protected:
    Folders() : m_cwd(m_folder.path()) {}

    Platform& os = system_platform();

private:
    test::TempDir m_folder;
    test::ScopedCurrentDir m_cwd;
};

// Each entry once, sorted, with what it is itself; UTF-8 names come back as they went in.
TEST_F(Folders, EntriesAreTheNamesInAFolderWithWhatEachIs) {
    const std::string accented = "f\xC3\xA4hre \xE2\x86\x92 disc";  // "fähre → disc"
    fs::create_directories("listed/sub folder");
    test::write_file("listed/b.bin", kBytes);
    test::write_file("listed/sub folder/deeper.bin", kBytes);
    const std::u8string accented_name(accented.begin(), accented.end());
    test::write_file(fs::path(u8"listed") / fs::path(accented_name), kBytes);
    test::write_file("listed/a.bin", kBytes);
    make_read_only("listed/a.bin");
    std::vector<FolderEntry> entries{{"left from before", {}}};
    ASSERT_EQ(os.folder_entries("listed", entries), kErrorSuccess);
    make_writable("listed/a.bin");
    const std::vector<FolderEntry> expected = {
        {"a.bin", {NameKind::File, true}},
        {"b.bin", {NameKind::File, false}},
        {accented, {NameKind::File, false}},
        {"sub folder", {NameKind::Folder, false}},
    };
    EXPECT_EQ(entries, expected);
    fs::create_directory("empty");
    ASSERT_EQ(os.folder_entries("empty", entries), kErrorSuccess);
    EXPECT_TRUE(entries.empty());
}

// The name itself: a missing one (or one under a missing folder) is no failure.
TEST_F(Folders, NameInfoTellsWhatANameIs) {
    fs::create_directory("folder");
    test::write_file("file.bin", kBytes);
    test::write_file("read-only.bin", kBytes);
    make_read_only("read-only.bin");
    struct Expected {
        const char* path;
        NameKind kind;
        bool read_only;
    };
    const Expected expected[] = {
        {"folder", NameKind::Folder, false},
        {"file.bin", NameKind::File, false},
        {"read-only.bin", NameKind::File, true},
        {"missing", NameKind::Missing, false},
        {"missing/below", NameKind::Missing, false},
    };
    for (const Expected& e : expected) {
        NameInfo info{NameKind::Other, true};
        EXPECT_EQ(os.name_info(e.path, info), kErrorSuccess) << e.path;
        EXPECT_EQ(info.kind, e.kind) << e.path;
        EXPECT_EQ(info.read_only, e.read_only) << e.path;
    }
    make_writable("read-only.bin");
}

#if !defined(_WIN32)

// The folder holder is told the folder's protection as it lists: a read-only folder inside.
TEST_F(Folders, AReadOnlyFolderIsToldAsOneByNameAndInItsFoldersEntries) {
    fs::create_directories("outer/kept");
    make_read_only("outer/kept");
    NameInfo info;
    EXPECT_EQ(os.name_info("outer/kept", info), kErrorSuccess);
    std::vector<FolderEntry> entries;
    EXPECT_EQ(os.folder_entries("outer", entries), kErrorSuccess);
    make_writable("outer/kept");
    EXPECT_EQ(info.kind, NameKind::Folder);
    EXPECT_TRUE(info.read_only);
    const std::vector<FolderEntry> expected = {{"kept", {NameKind::Folder, true}}};
    EXPECT_EQ(entries, expected);
}

// Links are entries of their own kind, whatever they lead to, and removed as links.
TEST_F(Folders, LinksAreEntriesOfTheirOwnAndGoAsLinks) {
    fs::create_directories("outside/folder");
    test::write_file("outside/file.bin", kBytes);
    fs::create_directory("listed");
    fs::create_symlink("../outside/file.bin", "listed/to file");
    fs::create_directory_symlink("../outside/folder", "listed/to folder");
    fs::create_symlink("nowhere", "listed/to nothing");
    std::vector<FolderEntry> entries;
    ASSERT_EQ(os.folder_entries("listed", entries), kErrorSuccess);
    const std::vector<FolderEntry> expected = {
        {"to file", {NameKind::Link, false}},
        {"to folder", {NameKind::Link, false}},
        {"to nothing", {NameKind::Link, false}},
    };
    EXPECT_EQ(entries, expected);
    NameInfo info;
    EXPECT_EQ(os.name_info("listed/to folder", info), kErrorSuccess);
    EXPECT_EQ(info.kind, NameKind::Link);
    for (const FolderEntry& entry : entries) {
        EXPECT_EQ(os.delete_file(("listed/" + entry.name).c_str()), kErrorSuccess) << entry.name;
    }
    EXPECT_EQ(what_is_at("listed"), "folder of");
    EXPECT_EQ(what_is_at("outside/folder"), "folder of");
    EXPECT_EQ(test::read_file("outside/file.bin"),
              std::vector<std::uint8_t>(kBytes.begin(), kBytes.end()));
}

#endif

}  // namespace
}  // namespace talv
