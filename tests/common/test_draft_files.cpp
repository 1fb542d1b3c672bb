// DraftFile on real files through the system backend: made new (created, or copied from a held
// file and kept held), then committed by rename or in place, removed now, or removed when it
// goes; a stale name is removed, never written through, and a read-only one refused and left;
// a view fault removes a draft only while it lives uncommitted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/draft_file.h"
#include "common/fault_registry.h"
#include "common/platform.h"
#include "common/view_fault.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kSource = {'s', 'o', 'u', 'r', 'c', 'e', 0x00, 0xFF, 0x7E};
const Bytes kWritten = {'n', 'o', 't', 'e'};
const std::string kStale = "a stale file of an earlier run";

// Notes the calls that rename or remove a file, by handle or by name.
class NameCalls : public DelegatingPlatform {
public:
    std::vector<std::string> calls;

    WinError rename_held(Handle file, const char* to) override {
        calls.push_back(std::string("rename_held ") + to);
        return m_inner.rename_held(file, to);
    }
    WinError delete_held(Handle file) override {
        calls.push_back("delete_held");
        return m_inner.delete_held(file);
    }
    WinError move_file(const char* from, const char* to) override {
        calls.push_back(std::string("move_file ") + from + " " + to);
        return m_inner.move_file(from, to);
    }
    WinError delete_file(const char* path) override {
        calls.push_back(std::string("delete_file ") + path);
        return m_inner.delete_file(path);
    }
};

class DraftFiles : public ::testing::Test {
protected:
    DraftFiles() : m_cwd(m_folder.path()) {
        test::write_file("source.bin", kSource);
        EXPECT_EQ(system_platform().hold_file("source.bin", source), kErrorSuccess);
    }
    ~DraftFiles() override { EXPECT_EQ(system_platform().close_handle(source), kErrorSuccess); }

    static void make_read_only(const fs::path& path) {
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write |
                                  fs::perms::others_write,
                        fs::perm_options::remove);
    }
    static void make_writable(const fs::path& path) {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }

    Handle source = kNoHandle;  // held, as talv-edition holds its original

private:
    test::TempDir m_folder;
    test::ScopedCurrentDir m_cwd;
};

// How the draft is made: copied from the held source and kept held (the edition's draft),
// created and written (the note, the log), or created empty and closed for another writer (the
// patch's draft and proof).
enum class Made { CopiedHeld, CreatedWritten, CreatedClosed };
// How it ends.
enum class End { CommitRename, CommitInPlace, Removed, Destroyed };

struct EndCase {
    const char* name;
    Made made;
    End end;
    bool at_draft;                     // the file is at the draft's name afterwards
    bool at_final;                     // ... or at the final name
    std::vector<std::string> calls;    // renames and removals, in order
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const EndCase aEndCases[] = {
    {"CopiedRenamed",     Made::CopiedHeld,     End::CommitRename,  false, true,  {"rename_held final.bin"}},
    {"CopiedKept",        Made::CopiedHeld,     End::CommitInPlace, true,  false, {}},
    {"CopiedRemoved",     Made::CopiedHeld,     End::Removed,       false, false, {"delete_held"}},
    {"CopiedDestroyed",   Made::CopiedHeld,     End::Destroyed,     false, false, {"delete_held"}},
    {"WrittenRenamed",    Made::CreatedWritten, End::CommitRename,  false, true,  {"move_file draft.bin final.bin"}},
    {"WrittenKept",       Made::CreatedWritten, End::CommitInPlace, true,  false, {}},
    {"WrittenRemoved",    Made::CreatedWritten, End::Removed,       false, false, {"delete_file draft.bin"}},
    {"WrittenDestroyed",  Made::CreatedWritten, End::Destroyed,     false, false, {"delete_file draft.bin"}},
    {"ClosedRenamed",     Made::CreatedClosed,  End::CommitRename,  false, true,  {"move_file draft.bin final.bin"}},
    {"ClosedDestroyed",   Made::CreatedClosed,  End::Destroyed,     false, false, {"delete_file draft.bin"}},
};
// clang-format on

class DraftEnds : public DraftFiles, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DraftEnds, LeaveTheFileWhereTheyCommitItAndNowhereOtherwise) {
    const EndCase& c = GetParam();
    test::write_file("final.bin", kStale);  // a commit by rename replaces it
    NameCalls names;
    Bytes expected;
    {
        const PlatformOverride noting(names);
        DraftFile draft("draft.bin");
        if (c.made == Made::CopiedHeld) {
            ASSERT_EQ(draft.copy_from(source, {}, source).code, kErrorSuccess);
            expected = kSource;
        } else {
            ASSERT_EQ(draft.create(source).code, kErrorSuccess);
            if (c.made == Made::CreatedWritten) {
                ASSERT_EQ(draft.write(kWritten), kErrorSuccess);
                expected = kWritten;
            } else {
                ASSERT_EQ(draft.close(), kErrorSuccess);
                EXPECT_EQ(draft.write(kWritten), kErrorInvalidHandle);  // closed: by name now
                test::write_file("draft.bin", kWritten);                // another writer's
                expected = kWritten;
            }
        }
        EXPECT_TRUE(draft.made());
        EXPECT_EQ(draft.is_open(), c.made != Made::CreatedClosed);
        if (c.end == End::CommitRename) {
            EXPECT_EQ(draft.commit("final.bin"), kErrorSuccess);
            EXPECT_EQ(draft.path(), "final.bin");
        }
        if (c.end == End::CommitInPlace) {
            EXPECT_EQ(draft.commit(), kErrorSuccess);
        }
        if (c.end == End::Removed) {
            EXPECT_EQ(draft.remove(), kErrorSuccess);
        }
        if (c.end != End::Destroyed) {
            EXPECT_FALSE(draft.made());
            EXPECT_FALSE(draft.is_open());
        }
    }
    EXPECT_EQ(names.calls, c.calls);
    EXPECT_EQ(fs::exists("draft.bin"), c.at_draft);
    if (c.at_draft) {
        EXPECT_EQ(test::read_file("draft.bin"), expected);
    }
    if (c.at_final) {
        EXPECT_EQ(test::read_file("final.bin"), expected);
    } else {
        EXPECT_EQ(test::read_file("final.bin"), Bytes(kStale.begin(), kStale.end()));
    }
    // What is left is let go: nothing holds it.
    for (const char* path : {"draft.bin", "final.bin"}) {
        if (!fs::exists(path)) continue;
        Handle file = kNoHandle;
        EXPECT_EQ(system_platform().open_file(path, Access::ReadWrite, file), kErrorSuccess);
        EXPECT_EQ(system_platform().close_handle(file), kErrorSuccess);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DraftEnds, ::testing::ValuesIn(aEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             return std::string(param.param.name);
                         });

// A commit that fails (a folder at the final name) leaves the draft a draft, at its own name:
// removed when it goes, the folder left.
TEST_F(DraftFiles, ADraftWhoseCommitFailsStaysADraftAndGoes) {
    fs::create_directory("final.bin");
    for (const Made made : {Made::CopiedHeld, Made::CreatedClosed}) {
        SCOPED_TRACE(static_cast<int>(made));
        {
            DraftFile draft("draft.bin");
            const NewFileResult result = made == Made::CopiedHeld
                                             ? draft.copy_from(source, {}, source)
                                             : draft.create(source);
            ASSERT_EQ(result.code, kErrorSuccess);
            if (made == Made::CreatedClosed) {
                ASSERT_EQ(draft.close(), kErrorSuccess);
            }
            EXPECT_EQ(draft.commit("final.bin"), kErrorAccessDenied);
            EXPECT_TRUE(draft.made());
            EXPECT_EQ(draft.path(), "draft.bin");
            EXPECT_TRUE(fs::exists("draft.bin"));
        }
        EXPECT_FALSE(fs::exists("draft.bin"));
        EXPECT_TRUE(fs::is_directory("final.bin"));
    }
}

// One file per holder; nothing made is nothing to commit or remove.
TEST_F(DraftFiles, AHolderMakesOneFileAndNothingMadeIsNothingToCommit) {
    DraftFile draft("draft.bin");
    EXPECT_EQ(draft.commit("final.bin"), kErrorInvalidHandle);
    EXPECT_EQ(draft.remove(), kErrorSuccess);
    EXPECT_EQ(draft.write(kWritten), kErrorInvalidHandle);
    ASSERT_EQ(draft.create(kNoHandle).code, kErrorSuccess);
    EXPECT_EQ(draft.create(kNoHandle).code, kErrorInvalidHandle);
    EXPECT_EQ(draft.copy_from(source, {}, source).code, kErrorInvalidHandle);
    EXPECT_TRUE(draft.made());
    EXPECT_FALSE(fs::exists("final.bin"));
}

// A stale file, or a link to a file of someone else's, at the draft's name: a new file takes
// the name, and the file the link led to keeps every byte. A read-only file there is refused and
// left, and so is a held one; neither is removed when the holder goes.
enum class Stale { File, LinkOutside, ReadOnly, HeldElsewhere };

struct StaleCase {
    const char* name;
    Stale stale;
    WinError code;  // of create and of copy_from
    bool read_only;
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const StaleCase aStaleCases[] = {
    {"File",          Stale::File,          kErrorSuccess,          false},
#if !defined(_WIN32)
    {"LinkOutside",   Stale::LinkOutside,   kErrorSuccess,          false},
#endif
    {"ReadOnly",      Stale::ReadOnly,      kErrorAccessDenied,     true},
    {"HeldElsewhere", Stale::HeldElsewhere, kErrorSharingViolation, false},
};
// clang-format on

class StaleNames : public DraftFiles, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleNames, AreReplacedByANewFileOrRefusedAndLeft) {
    const StaleCase& c = GetParam();
    const Bytes stale(kStale.begin(), kStale.end());
    for (const Made made : {Made::CreatedWritten, Made::CopiedHeld}) {
        const std::string name = made == Made::CopiedHeld ? "copied.bin" : "created.bin";
        SCOPED_TRACE(name);
        const std::string outside = "outside-" + name;
        test::write_file(c.stale == Stale::LinkOutside ? outside : name, stale);
        if (c.stale == Stale::LinkOutside) fs::create_symlink(outside, name);
        if (c.stale == Stale::ReadOnly) make_read_only(name);
        Handle held = kNoHandle;
        if (c.stale == Stale::HeldElsewhere) {
            ASSERT_EQ(system_platform().hold_file(name.c_str(), held), kErrorSuccess);
        }
        {
            DraftFile draft(name);
            const NewFileResult result =
                made == Made::CopiedHeld ? draft.copy_from(source, {}, source)
                                         : draft.create(source);
            EXPECT_EQ(result.code, c.code);
            EXPECT_EQ(result.read_only, c.read_only);
            EXPECT_FALSE(result.names_original);
            EXPECT_EQ(draft.made(), c.code == kErrorSuccess);
            if (made == Made::CreatedWritten && draft.made()) {
                EXPECT_EQ(draft.write(kWritten), kErrorSuccess);
            }
            if (draft.made()) {
                EXPECT_EQ(draft.commit(), kErrorSuccess);
            }
        }
        if (held != kNoHandle) {
            EXPECT_EQ(system_platform().close_handle(held), kErrorSuccess);
        }
        if (c.code == kErrorSuccess) {
            EXPECT_FALSE(fs::is_symlink(name));
            EXPECT_EQ(test::read_file(name), made == Made::CopiedHeld ? kSource : kWritten);
        } else {
            EXPECT_EQ(test::read_file(name), stale);
        }
        if (c.stale == Stale::LinkOutside) {
            EXPECT_EQ(test::read_file(outside), stale);
        }
        if (c.stale == Stale::ReadOnly) make_writable(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StaleNames, ::testing::ValuesIn(aStaleCases),
                         [](const ::testing::TestParamInfo<StaleCase>& param) {
                             return std::string(param.param.name);
                         });

#if !defined(_WIN32)

// Another name of the held file: a symbolic link is removed as a link and the draft made in its
// place; a hard link cannot go while the file is held, and is refused as the held file's.
TEST_F(DraftFiles, ALinkToTheHeldFileIsRemovedAsALinkOrRefusedAsItsName) {
    fs::create_symlink("source.bin", "symlink.bin");
    fs::create_hard_link("source.bin", "hardlink.bin");
    {
        DraftFile by_symlink("symlink.bin");
        EXPECT_EQ(by_symlink.create(source).code, kErrorSuccess);
        EXPECT_EQ(by_symlink.commit(), kErrorSuccess);
        DraftFile by_hard_link("hardlink.bin");
        const NewFileResult refused = by_hard_link.copy_from(source, {}, source);
        EXPECT_EQ(refused.code, kErrorSharingViolation);
        EXPECT_TRUE(refused.names_original);
        EXPECT_FALSE(by_hard_link.made());
    }
    EXPECT_FALSE(fs::is_symlink("symlink.bin"));
    EXPECT_EQ(fs::file_size("symlink.bin"), 0u);
    EXPECT_TRUE(fs::equivalent("hardlink.bin", "source.bin"));
    EXPECT_EQ(test::read_file("source.bin"), kSource);
}

#endif

// A copy that fails once the file was made leaves a (short) file, which goes with the holder;
// one whose name was refused made nothing, and what is there stays.
class FailingCopy : public DelegatingPlatform {
public:
    WinError code = kErrorDiskFull;
    using DelegatingPlatform::copy_to_new_file;
    WinError copy_to_new_file(Handle from, const char* to, FileRange skipped,
                              Handle* kept) override {
        (void)kept;  // a failed copy keeps nothing open
        if (WinError made = m_inner.copy_to_new_file(from, to, skipped, nullptr)) return made;
        return code;
    }
};

TEST_F(DraftFiles, ACopyCutShortGoesAndARefusedNameStays) {
    FailingCopy failing;
    {
        const PlatformOverride use(failing);
        DraftFile draft("draft.bin");
        EXPECT_EQ(draft.copy_from(source, {}, source).code, kErrorDiskFull);
        EXPECT_TRUE(draft.made());
        EXPECT_FALSE(draft.is_open());
        EXPECT_TRUE(fs::exists("draft.bin"));
    }
    EXPECT_FALSE(fs::exists("draft.bin"));

    failing.code = kErrorFileExists;  // as a name that appeared before the new file took it
    {
        const PlatformOverride use(failing);
        DraftFile draft("draft.bin");
        EXPECT_EQ(draft.copy_from(source, {}, source).code, kErrorFileExists);
        EXPECT_FALSE(draft.made());
    }
    EXPECT_EQ(test::read_file("draft.bin"), kSource);
}

// Acted out as a backend's handler does it, in a process of its own that ends there: the fault
// removes and says only the drafts alive and uncommitted, newest first; one committed (by rename
// or in place), removed, never made, or made with no words (a log) is left.
TEST(DraftFaults, AFaultRemovesOnlyTheDraftsAliveAndUncommitted) {
    // Names the death test's own process (started anew on Windows, not forked) finds again.
    const fs::path folder = fs::current_path() / "draft-fault-case";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto at = [&](const char* name) { return (folder / name).string(); };
    const std::string output = at("out.txt");
    test::write_file(at("source.bin"), kSource);
    EXPECT_EXIT(
        {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::exit(200);
            Handle held = kNoHandle;
            if (system_platform().hold_file(at("source.bin").c_str(), held)) std::exit(201);
            DraftFile copied(at("copied.bin"), "Copied went.\n");
            DraftFile closed(at("closed.bin"), "Closed went.\n");
            DraftFile renamed(at("renamed.bin"), "Renamed said.\n");
            DraftFile kept(at("kept.bin"), "Kept said.\n");
            DraftFile removed(at("removed.bin"), "Removed said.\n");
            DraftFile never(at("never.bin"), "Never said.\n");
            DraftFile log(at("log.bin"));
            if (copied.copy_from(held, {}, held).code || closed.create(held).code ||
                closed.close() || renamed.create(held).code ||
                renamed.commit(at("final.bin").c_str()) || kept.create(held).code ||
                kept.commit() || removed.create(held).code || removed.remove() ||
                log.create(held).code) {
                std::exit(202);
            }
            // Files at the names of those not registered, which a fault must not take.
            test::write_file(at("removed.bin"), std::string("again"));
            test::write_file(at("never.bin"), std::string("planted"));
            if (!fault::claim(kErrorIoDevice)) std::exit(203);
            say_view_fault(at("source.bin").c_str(), 0x800, kErrorIoDevice);
            std::_Exit(7);  // as the handler ends the process, with no destructor run
        },
        ::testing::ExitedWithCode(7), "");
    std::string text;
    for (const std::uint8_t c : test::read_file(output)) {
        if (c != '\r') text += static_cast<char>(c);  // the Windows console's line ends
    }
    const std::string cleanups = "Aborting!\nClosed went.\nCopied went.\n";
    ASSERT_GE(text.size(), cleanups.size()) << text;
    EXPECT_EQ(text.substr(text.size() - cleanups.size()), cleanups) << text;
    EXPECT_FALSE(fs::exists(at("copied.bin")));
    EXPECT_FALSE(fs::exists(at("closed.bin")));
    for (const char* left : {"final.bin", "kept.bin", "removed.bin", "never.bin", "log.bin"}) {
        EXPECT_TRUE(fs::exists(at(left))) << left;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace talv
