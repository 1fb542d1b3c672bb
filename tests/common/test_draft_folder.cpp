// DraftFolder on real folders through the system backend: made new (an earlier run's draft
// removed whole first, links as links), filled with DraftFiles, committed over an earlier
// final folder or taken back; a read-only file or folder is the user's and is never removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/draft_file.h"
#include "common/draft_folder.h"
#include "common/platform.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kNew = {'n', 'e', 'w', '!'};
const Bytes kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes kOutside = {'o', 'u', 't', 's', 'i', 'd', 'e'};

constexpr char kDraft[] = "english-cd/english-disc.draft";
constexpr char kFinal[] = "english-cd/english-disc";
constexpr char kAside[] = "english-cd/english-disc.old";

void set_writable(const fs::path& path, bool writable) {
    std::error_code ignored;
    const fs::perms write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, write, writable ? fs::perm_options::add : fs::perm_options::remove,
                    ignored);
}

// Every name under a folder, with a file's bytes, in one string a failure can show.
std::string contents(const fs::path& folder) {
    if (!fs::exists(fs::symlink_status(folder))) return "(none)";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_symlink()) {
            name += " -> link";
        } else if (entry.is_regular_file()) {
            const Bytes bytes = test::read_file(entry.path());
            name += " = " + std::string(bytes.begin(), bytes.end());
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string words;
    for (const std::string& name : names) words += name + "; ";
    return words;
}

// A file made inside the draft as the run makes it, closed and kept in place.
void write_inside(DraftFolder& folder, const std::string& name, const Bytes& bytes) {
    DraftFile file(folder.inside(name));
    ASSERT_EQ(file.create(kNoHandle).code, kErrorSuccess) << name;
    ASSERT_EQ(file.write(bytes), kErrorSuccess) << name;
    ASSERT_EQ(file.commit(), kErrorSuccess) << name;
}

// An earlier run's final folder: a file and a subfolder with a file.
void make_earlier_final() {
    test::write_file(fs::path(kFinal) / "track.bin", kEarlier);
    test::write_file(fs::path(kFinal) / "sub" / "more.bin", kEarlier);
}

const std::string kEarlierContents = "sub; sub/more.bin = earlier; track.bin = earlier; ";
const std::string kNewContents = "track.bin = new!; ";

class DraftFolders : public ::testing::Test {
protected:
    DraftFolders() : m_cwd(m_folder.path()) {}

private:
    test::TempDir m_folder;
    test::ScopedCurrentDir m_cwd;
};

// The folder above is made when it alone is missing; one level more is not.
TEST_F(DraftFolders, CreateMakesTheDraftAndTheFolderAboveIt) {
    DraftFolder folder(std::string(kDraft) + "/", kFinal);
    EXPECT_EQ(folder.draft_path(), kDraft);
    const FolderResult made = folder.create();
    EXPECT_EQ(made.code, kErrorSuccess);
    EXPECT_FALSE(made.stale_removed);
    EXPECT_TRUE(made.refused.empty());
    EXPECT_TRUE(folder.made());
    EXPECT_EQ(contents(kDraft), "");
    EXPECT_EQ(folder.inside("track.bin"), std::string(kDraft) + "/track.bin");

    DraftFolder deeper("missing/english-cd/disc.draft", "missing/english-cd/disc");
    const FolderResult refused = deeper.create();
    EXPECT_EQ(refused.code, kErrorPathNotFound);
    EXPECT_EQ(refused.refused, "missing/english-cd");
    EXPECT_FALSE(deeper.made());
    EXPECT_FALSE(fs::exists("missing"));
}

// One make per holder; nothing made is nothing to commit or remove.
TEST_F(DraftFolders, AHolderMakesOneDraftAndNothingMadeIsNothingToCommit) {
    DraftFolder folder(kDraft, kFinal);
    EXPECT_EQ(folder.commit().code, kErrorInvalidHandle);
    EXPECT_EQ(folder.remove().code, kErrorSuccess);
    ASSERT_EQ(folder.create().code, kErrorSuccess);
    EXPECT_EQ(folder.create().code, kErrorInvalidHandle);
    EXPECT_TRUE(folder.made());
    EXPECT_FALSE(fs::exists(kFinal));
}

// An earlier run's draft, with files, a subfolder and a file that has another name outside,
// goes whole; the file outside keeps every byte; the new draft is empty.
TEST_F(DraftFolders, AStaleDraftIsRemovedWholeAndSaidSo) {
    test::write_file("outside.bin", kOutside);
    test::write_file(fs::path(kDraft) / "track.bin", kEarlier);
    test::write_file(fs::path(kDraft) / "sub" / "deeper" / "more.bin", kEarlier);
    fs::create_directories(fs::path(kDraft) / "empty");
    fs::create_hard_link("outside.bin", fs::path(kDraft) / "sub" / "hard link.bin");
    DraftFolder folder(kDraft, kFinal);
    const FolderResult made = folder.create();
    EXPECT_EQ(made.code, kErrorSuccess);
    EXPECT_TRUE(made.stale_removed);
    EXPECT_EQ(contents(kDraft), "");
    EXPECT_EQ(test::read_file("outside.bin"), kOutside);
}

// A stale file at the draft's name is stale too.
TEST_F(DraftFolders, AStaleFileAtTheDraftsNameIsRemoved) {
    test::write_file(kDraft, kEarlier);
    DraftFolder folder(kDraft, kFinal);
    const FolderResult made = folder.create();
    EXPECT_EQ(made.code, kErrorSuccess);
    EXPECT_TRUE(made.stale_removed);
    EXPECT_TRUE(fs::is_directory(kDraft));
}

// A read-only file or folder in a stale draft is the user's: the removal stops there, names
// it, and leaves it with every byte; no draft is made.
struct ProtectedCase {
    const char* name;
    const char* read_only;  // under the draft
};

void PrintTo(const ProtectedCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const ProtectedCase aProtectedCases[] = {
    {"ReadOnlyFile",         "b/kept.bin"},
#if !defined(_WIN32)
    {"ReadOnlyFolder",       "b"},  // Wine keeps no read-only attribute on a folder
#endif
};
// clang-format on

class ProtectedStale : public DraftFolders, public ::testing::WithParamInterface<ProtectedCase> {
};

TEST_P(ProtectedStale, IsRefusedAndLeftWithItsName) {
    const ProtectedCase& c = GetParam();
    test::write_file(fs::path(kDraft) / "b" / "kept.bin", kEarlier);
    const fs::path read_only = fs::path(kDraft) / c.read_only;
    set_writable(read_only, false);
    DraftFolder folder(kDraft, kFinal);
    const FolderResult refused = folder.create();
    set_writable(read_only, true);
    EXPECT_EQ(refused.code, kErrorAccessDenied);
    EXPECT_EQ(refused.refused, read_only.generic_string());
    EXPECT_TRUE(refused.read_only);
    EXPECT_FALSE(refused.stale_removed);
    EXPECT_FALSE(folder.made());
    EXPECT_EQ(test::read_file(fs::path(kDraft) / "b" / "kept.bin"), kEarlier);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProtectedStale, ::testing::ValuesIn(aProtectedCases),
                         [](const ::testing::TestParamInfo<ProtectedCase>& param) {
                             return std::string(param.param.name);
                         });

// With no earlier folder the draft just takes the final name.
TEST_F(DraftFolders, CommitGivesTheDraftTheFinalName) {
    DraftFolder folder(kDraft, kFinal);
    ASSERT_EQ(folder.create().code, kErrorSuccess);
    write_inside(folder, "track.bin", kNew);
    const FolderResult committed = folder.commit();
    EXPECT_EQ(committed.code, kErrorSuccess);
    EXPECT_FALSE(committed.left_aside);
    EXPECT_TRUE(folder.committed());
    EXPECT_FALSE(folder.made());
    EXPECT_EQ(contents(kFinal), kNewContents);
    EXPECT_FALSE(fs::exists(kDraft));
    EXPECT_FALSE(fs::exists(kAside));
    EXPECT_EQ(folder.remove().code, kErrorSuccess);  // committed: nothing to take back
    EXPECT_EQ(contents(kFinal), kNewContents);
}

// The earlier folder goes aside, the draft takes its name, the aside one goes whole; an aside
// folder an earlier commit left is older still and goes first.
TEST_F(DraftFolders, CommitReplacesAnEarlierFinalFolderWhole) {
    for (const bool earlier_aside : {false, true}) {
        SCOPED_TRACE(earlier_aside ? "with an earlier aside folder" : "alone");
        make_earlier_final();
        if (earlier_aside) test::write_file(fs::path(kAside) / "older.bin", kEarlier);
        {
            DraftFolder folder(kDraft, kFinal);
            ASSERT_EQ(folder.create().code, kErrorSuccess);
            write_inside(folder, "track.bin", kNew);
            EXPECT_EQ(folder.commit().code, kErrorSuccess);
        }
        EXPECT_EQ(contents(kFinal), kNewContents);
        EXPECT_FALSE(fs::exists(kDraft));
        EXPECT_FALSE(fs::exists(kAside));
        fs::remove_all(kFinal);
    }
}

// A commit cut short after the earlier folder went aside left it alone: the next commit
// removes it once the draft has the final name.
TEST_F(DraftFolders, CommitRemovesAnAsideFolderLeftWithNoFinalFolder) {
    test::write_file(fs::path(kAside) / "track.bin", kEarlier);
    DraftFolder folder(kDraft, kFinal);
    ASSERT_EQ(folder.create().code, kErrorSuccess);
    write_inside(folder, "track.bin", kNew);
    EXPECT_EQ(folder.commit().code, kErrorSuccess);
    EXPECT_EQ(contents(kFinal), kNewContents);
    EXPECT_FALSE(fs::exists(kAside));
}

// Fails the rename of the draft alone, as a folder held open by another program would.
class DraftRenameFails : public DelegatingPlatform {
public:
    WinError move_folder(const char* from, const char* to) override {
        moves.push_back(std::string(from) + " > " + to);
        if (std::string(from) == kDraft) return kErrorSharingViolation;
        return m_inner.move_folder(from, to);
    }
    std::vector<std::string> moves;
};

// The earlier folder is put back and the draft stays a draft, removed when the holder goes.
TEST_F(DraftFolders, AFailedCommitPutsTheEarlierFolderBack) {
    make_earlier_final();
    DraftRenameFails failing;
    {
        DraftFolder folder(kDraft, kFinal);
        ASSERT_EQ(folder.create().code, kErrorSuccess);
        write_inside(folder, "track.bin", kNew);
        const PlatformOverride faulty(failing);
        const FolderResult failed = folder.commit();
        EXPECT_EQ(failed.code, kErrorSharingViolation);
        EXPECT_EQ(failed.refused, kDraft);
        EXPECT_FALSE(failed.left_aside);
        EXPECT_TRUE(folder.made());
        EXPECT_FALSE(folder.committed());
        EXPECT_EQ(contents(kFinal), kEarlierContents);
        EXPECT_EQ(contents(kDraft), kNewContents);
        EXPECT_FALSE(fs::exists(kAside));
    }
    const std::vector<std::string> moves = {
        std::string(kFinal) + " > " + kAside,
        std::string(kDraft) + " > " + kFinal,
        std::string(kAside) + " > " + kFinal,
    };
    EXPECT_EQ(failing.moves, moves);
    EXPECT_FALSE(fs::exists(kDraft));
    EXPECT_EQ(contents(kFinal), kEarlierContents);
}

// Not committed: the draft goes whole with its holder, or at remove(); the final folder is
// not touched.
TEST_F(DraftFolders, AnUncommittedDraftIsRemovedWhole) {
    make_earlier_final();
    {
        DraftFolder folder(kDraft, kFinal);
        ASSERT_EQ(folder.create().code, kErrorSuccess);
        write_inside(folder, "track.bin", kNew);
        fs::create_directory(folder.inside("sub"));
        write_inside(folder, "sub/more.bin", kNew);
    }
    EXPECT_FALSE(fs::exists(kDraft));
    EXPECT_EQ(contents(kFinal), kEarlierContents);

    DraftFolder folder(kDraft, kFinal);
    ASSERT_EQ(folder.create().code, kErrorSuccess);
    EXPECT_EQ(folder.remove().code, kErrorSuccess);
    EXPECT_FALSE(folder.made());
    EXPECT_FALSE(fs::exists(kDraft));
    EXPECT_EQ(folder.remove().code, kErrorSuccess);
}

// The earlier folder's read-only file is the user's: the new draft is committed all the
// same, and the earlier folder stays aside with it, named.
TEST_F(DraftFolders, AReadOnlyFileInTheEarlierFolderKeepsItAside) {
    make_earlier_final();
    set_writable(fs::path(kFinal) / "track.bin", false);
    DraftFolder folder(kDraft, kFinal);
    ASSERT_EQ(folder.create().code, kErrorSuccess);
    write_inside(folder, "track.bin", kNew);
    const FolderResult committed = folder.commit();
    set_writable(fs::path(kAside) / "track.bin", true);
    EXPECT_EQ(committed.code, kErrorAccessDenied);
    EXPECT_EQ(committed.refused, std::string(kAside) + "/track.bin");
    EXPECT_TRUE(committed.read_only);
    EXPECT_TRUE(committed.left_aside);
    EXPECT_TRUE(folder.committed());
    EXPECT_EQ(contents(kFinal), kNewContents);
    EXPECT_EQ(test::read_file(fs::path(kAside) / "track.bin"), kEarlier);
}

// Something that is no folder at the final name is not replaced: the commit is refused there.
TEST_F(DraftFolders, AFileAtTheFinalNameRefusesTheCommit) {
    test::write_file(kFinal, kEarlier);
    DraftFolder folder(kDraft, kFinal);
    ASSERT_EQ(folder.create().code, kErrorSuccess);
    write_inside(folder, "track.bin", kNew);
    const FolderResult refused = folder.commit();
    EXPECT_EQ(refused.code, kErrorAccessDenied);
    EXPECT_EQ(refused.refused, kFinal);
    EXPECT_TRUE(folder.made());
    EXPECT_EQ(test::read_file(kFinal), kEarlier);
    EXPECT_EQ(contents(kDraft), kNewContents);
}

#if !defined(_WIN32)

// Links in a stale draft go as links: a folder or file outside they lead to is never entered,
// and keeps every byte; so does one the draft's own name leads to.
TEST_F(DraftFolders, LinksInAStaleDraftAreNeverFollowed) {
    test::write_file("outside/file.bin", kOutside);
    test::write_file("outside/folder/inner.bin", kOutside);
    const std::string before = contents("outside");
    fs::create_directories(fs::path(kDraft) / "sub");
    fs::create_symlink("../../../outside/file.bin", fs::path(kDraft) / "sub" / "to file");
    fs::create_directory_symlink("../../outside/folder", fs::path(kDraft) / "to folder");
    fs::create_symlink("nowhere", fs::path(kDraft) / "to nothing");
    ASSERT_TRUE(fs::exists(fs::path(kDraft) / "to folder" / "inner.bin"));
    {
        DraftFolder folder(kDraft, kFinal);
        const FolderResult made = folder.create();
        EXPECT_EQ(made.code, kErrorSuccess);
        EXPECT_TRUE(made.stale_removed);
        EXPECT_EQ(contents(kDraft), "");
    }
    EXPECT_EQ(contents("outside"), before);

    fs::create_directory_symlink("../outside/folder", kDraft);
    DraftFolder folder(kDraft, kFinal);
    const FolderResult made = folder.create();
    EXPECT_EQ(made.code, kErrorSuccess);
    EXPECT_TRUE(made.stale_removed);
    EXPECT_FALSE(fs::is_symlink(kDraft));
    EXPECT_EQ(contents("outside"), before);
}

#endif

}  // namespace
}  // namespace talv
