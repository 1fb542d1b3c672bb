// Every name talv-edition writes, when a stale link (to the original, to the last good
// edition, to a file outside), a FIFO, a folder or a read-only file is there: the files the
// link leads to stay byte for byte, nothing hangs, and the run's result is true — the name
// replaced where that harms nothing, a refusal that names it where it cannot be.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/output.h"
#include "edition/run/failure_words.h"
#include "edition/run/new_file.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include <ostream>
#include <sstream>

#include "tests/edition/edition_child.h"
#include "tests/edition_check/check_fixture.h"
#endif

namespace talv::test {
namespace {

namespace fs = std::filesystem;

constexpr char kReadOnlyWords[] = "read-only: make it writable or delete it";

// Read-only as a user makes a file so (the attribute on Windows, no write bit on POSIX).
void make_read_only(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// What new_file makes of a name that holds a read-only file, a writable one, a folder or
// nothing: the same codes and words on both systems (the read-only words carry no code).
TEST(ReadOnlyNames, AreRefusedWithTheirWordsAndLeftAsTheyAre) {
    TempDir folder;
    const ScopedCurrentDir here(folder.path());
    const std::string bytes = "the user's";
    enum class There { ReadOnly, Writable, Folder, Nothing };
    struct Call {
        const char* what;
        std::function<NewFileResult(const char* name)> call;
    };
    // clang-format off
    const Call calls[] = {
        {"free_name",       [](const char* n) { return free_name(n, kNoHandle); }},
        {"DraftFile::create", [](const char* n) { DraftFile file(n); const NewFileResult made = file.create(kNoHandle); (void)file.commit(); return made; }},
        {"remove_name",     [](const char* n) { return remove_name(n, kNoHandle); }},
    };
    // free_name only clears a link to the original: a writable stale file is create_file's to
    // remove, a folder create_file's to refuse.
    struct Case { There there; WinError code[3]; bool read_only; };
    const Case cases[] = {
        //                     free_name          DraftFile::create   remove_name
        {There::ReadOnly, {kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied}, true},
        {There::Writable, {kErrorSuccess,      kErrorSuccess,      kErrorSuccess},      false},
        {There::Folder,   {kErrorSuccess,      kErrorAccessDenied, kErrorAccessDenied}, false},
        {There::Nothing,  {kErrorSuccess,      kErrorSuccess,      kErrorFileNotFound}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            const std::string name = "talvoren02.iso." + std::to_string(i) + "." +
                                     std::to_string(static_cast<int>(c.there));
            SCOPED_TRACE(name + " " + calls[i].what);
            if (c.there == There::Folder) fs::create_directory(name);
            if (c.there == There::ReadOnly || c.there == There::Writable) write_file(name, bytes);
            if (c.there == There::ReadOnly) make_read_only(name);
            const NewFileResult why = calls[i].call(name.c_str());
            EXPECT_EQ(why.code, c.code[i]);
            EXPECT_EQ(why.read_only, c.read_only);
            EXPECT_FALSE(why.names_original);
            if (c.there == There::ReadOnly) {
                EXPECT_EQ(read_file(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
                EXPECT_EQ(not_created_words(why), kReadOnlyWords);
                EXPECT_EQ(refusal_words(why), kReadOnlyWords);
                OutputCapture said;
                say_not_created(name.c_str(), why);
                EXPECT_EQ(said.take(), "Unable to make \"" + name + "\" new (" + kReadOnlyWords +
                                           "); it was left as it is.\n");
            } else if (why.code != kErrorSuccess) {
                EXPECT_EQ(refusal_words(why), error_words(why.code));
            }
            if (c.there == There::Folder) {
                EXPECT_TRUE(fs::is_directory(name));
            }
            if (c.there == There::Writable) {  // replaced by a new file, or removed
                EXPECT_EQ(fs::exists(name), i != 2);
                if (i == 1) {
                    EXPECT_EQ(fs::file_size(name), 0u);
                }
            }
            if (c.there == There::ReadOnly) {
                fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
            }
        }
    }
}

// A call that failed on a name with access denied is worded by what is there now: a move onto
// a read-only file is said as read-only, one onto a folder with the code's words.
TEST(ReadOnlyNames, ARefusalIsWordedByWhatIsThere) {
    TempDir folder;
    const ScopedCurrentDir here(folder.path());
    write_file("draft.iso", std::string("new"));
    write_file("talvoren02.iso", std::string("old"));
    make_read_only("talvoren02.iso");
    fs::create_directory("folder.iso");
    const WinError onto_read_only = platform().move_file("draft.iso", "talvoren02.iso");
    EXPECT_EQ(onto_read_only, kErrorAccessDenied);
    const NewFileResult read_only = name_refusal("talvoren02.iso", onto_read_only, kNoHandle);
    EXPECT_TRUE(read_only.read_only);
    EXPECT_EQ(read_only.code, kErrorAccessDenied);
    EXPECT_EQ("\"talvoren02.iso\" cannot be replaced (" + refusal_words(read_only) + ")",
              "\"talvoren02.iso\" cannot be replaced (read-only: make it writable or delete "
              "it)");
    const NewFileResult not_read_only = name_refusal("folder.iso", kErrorAccessDenied, kNoHandle);
    EXPECT_FALSE(not_read_only.read_only);
    EXPECT_EQ(refusal_words(not_read_only), error_words(kErrorAccessDenied));
    // Another code is never taken for read-only, whatever the name holds.
    EXPECT_FALSE(name_refusal("talvoren02.iso", kErrorSharingViolation, kNoHandle).read_only);
    fs::permissions("talvoren02.iso", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace talv::test

#if !defined(_WIN32)

namespace talv::test {
namespace {

namespace fs = std::filesystem;

enum class Stale {
    SymlinkToOriginal,
    HardLinkToOriginal,
    SymlinkToEdition,
    HardLinkToEdition,
    SymlinkOutside,
    HardLinkOutside,
    Fifo,
    Folder,
    ReadOnly,  // a file the user made read-only (for the edition's name, the last good edition)
};
constexpr int kStaleKinds = 9;

constexpr const char* aStaleNames[kStaleKinds] = {
    "SymlinkToOriginal", "HardLinkToOriginal", "SymlinkToEdition", "HardLinkToEdition",
    "SymlinkOutside",    "HardLinkOutside",    "Fifo",             "Folder",
    "ReadOnly",
};

struct NameCase {
    const char* file;       // under work/ for the log, under english-cd/ for the rest
    bool in_work;
    bool needs_xdelta;      // written only by -xdelta
    int exit_code[kStaleKinds];  // low 8 bits; -2: the case makes no sense (a link to itself)
    bool says_read_only;    // a read-only file there is named in a line with the read-only words
};

// 32: the original is held, so another name of it (a hard link) cannot go; 5: a folder, FIFO
// or read-only file is refused and left. The log never stops a run: one without it goes on, and
// ends with the code of why the log could not be made.
// clang-format off
const NameCase aNameCases[] = {
    //                                     SymO HardO SymE HardE SymX HardX Fifo Folder RO
    {"edition.log",               true,  false, {0,   32,   0,   0,    0,   0,    5,   5,     5}, true},
    {"talvoren02.iso.draft",      false, false, {0,   32,   0,   0,    0,   0,    5,   5,     5}, true},
    {"talvoren02.iso",            false, false, {0,   32,   -2,  -2,   0,   0,    0,   5,     5}, true},
    {"talvoren02.xdelta-draft",   false, true,  {0,   32,   0,   0,    0,   0,    5,   5,     5}, true},
    {"talvoren02.xdelta-proof.iso", false, true, {0,  32,   0,   0,    0,   0,    5,   5,     5}, true},
    {"talvoren02.xdelta",         false, true,  {0,   32,   0,   0,    0,   0,    0,   5,     5}, true},
    {"talvoren02.xdelta.txt",     false, true,  {0,   32,   0,   0,    0,   0,    0,   5,     5}, true},
};
// clang-format on

struct Case {
    const NameCase* name;
    Stale stale;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name->file << " " << aStaleNames[static_cast<int>(c.stale)];
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const NameCase& name : aNameCases) {
        for (int kind = 0; kind < kStaleKinds; ++kind) {
            if (name.exit_code[kind] != -2) cases.push_back({&name, static_cast<Stale>(kind)});
        }
    }
    return cases;
}

class NamesWritten : public ::testing::TestWithParam<Case> {
protected:
    CheckDisc disc;
    fs::path cd = disc.paths.original.parent_path();
    fs::path outside = disc.paths.root / "outside.bin";
    std::uint64_t edition_hash = 0;  // the last good edition, which is also what a build gives

    void SetUp() override {
        // The last good edition: a clean build of the same inputs.
        const EditionChildRun clean = run_edition_in_child(disc.paths.work, {});
        ASSERT_TRUE(clean.exited && clean.status == 0) << clean.output;
        edition_hash = file_hash(disc.paths.hackable);
        write_file(outside, std::string("a file of someone else's"));
        fs::remove(disc.paths.work / "edition.log");
    }

    void plant(const fs::path& at, Stale stale) const {
        if (stale == Stale::ReadOnly) {
            if (!fs::exists(at)) write_file(at, std::string("a stale file kept read-only"));
            ASSERT_EQ(::chmod(at.c_str(), 0444), 0);
            return;
        }
        std::error_code ignored;
        fs::remove(at, ignored);
        switch (stale) {
            case Stale::SymlinkToOriginal: fs::create_symlink(disc.paths.original, at); break;
            case Stale::HardLinkToOriginal: fs::create_hard_link(disc.paths.original, at); break;
            case Stale::SymlinkToEdition: fs::create_symlink(disc.paths.hackable, at); break;
            case Stale::HardLinkToEdition: fs::create_hard_link(disc.paths.hackable, at); break;
            case Stale::SymlinkOutside: fs::create_symlink(outside, at); break;
            case Stale::HardLinkOutside: fs::create_hard_link(outside, at); break;
            case Stale::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
            case Stale::Folder: fs::create_directory(at); break;
            case Stale::ReadOnly: break;  // planted above
        }
    }
};

TEST_P(NamesWritten, LeaveWhatTheyLeadToAndGiveATrueResult) {
    const Case& c = GetParam();
    const fs::path at = (c.name->in_work ? disc.paths.work : cd) / c.name->file;
    plant(at, c.stale);
    if (HasFatalFailure()) return;
    const std::vector<std::uint8_t> outside_bytes = read_file(outside);
    const bool read_only = c.stale == Stale::ReadOnly;
    const std::uint64_t planted_hash = read_only ? file_hash(at) : 0;  // the edition is 360 MB

    const EditionChildRun run =
        run_edition_in_child(disc.paths.work, c.name->needs_xdelta ? std::vector<std::string>{"-xdelta"}
                                                                   : std::vector<std::string>{});
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << " (14: it hung)\n" << run.output;
    const int expected = c.name->exit_code[static_cast<int>(c.stale)];
    EXPECT_EQ(run.status, expected) << run.output;

    EXPECT_EQ(file_hash(disc.paths.original), disc.original_hash);
    EXPECT_EQ(read_file(outside), outside_bytes);
    // The edition's name holds the last good edition (the new one has the same bytes), except
    // where the case put another name of the original there and the run refused it.
    if (!(at == disc.paths.hackable && expected != 0)) {
        EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash) << run.output;
    }
    const std::string quoted = c.name->in_work ? std::string("\"edition.log\"")
                                               : "\"../english-cd/" + std::string(c.name->file) + "\"";
    if (expected != 0) {
        EXPECT_NE(run.output.find(quoted), std::string::npos) << run.output;
    }
    // The user's read-only file stays as it was, read-only, and is said so.
    if (read_only) {
        EXPECT_EQ(file_hash(at), planted_hash);
        struct stat info {};
        ASSERT_EQ(::stat(at.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0222, 0u);
        if (c.name->says_read_only) {
            bool said = false;
            std::istringstream lines(run.output);
            for (std::string line; std::getline(lines, line);) {
                said = said || (line.find(quoted) != std::string::npos &&
                                line.find(std::string("(") + kReadOnlyWords + ")") !=
                                    std::string::npos);
            }
            EXPECT_TRUE(said) << run.output;
        }
    }
    if (c.name->in_work && c.stale == Stale::Fifo) {
        EXPECT_NE(run.output.find("Note: \"edition.log\" cannot be written"), std::string::npos)
            << run.output;
    }
    if (c.name->needs_xdelta && expected == 0) {
        EXPECT_TRUE(fs::is_regular_file(cd / "talvoren02.xdelta")) << run.output;
        EXPECT_TRUE(fs::is_regular_file(cd / "talvoren02.xdelta.txt")) << run.output;
    }
    // No run leaves a draft of its own (a FIFO or folder the case planted stays), except the
    // built edition when its name cannot be given to it.
    const bool edition_kept = at == disc.paths.hackable && c.stale == Stale::Folder;
    const bool planted_file = at == cd / "talvoren02.iso.draft" && expected != 0 &&
                              (c.stale == Stale::HardLinkToOriginal || read_only);
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(cd / "talvoren02.iso.draft")),
              edition_kept || planted_file)
        << run.output;
    if (edition_kept) {
        EXPECT_EQ(file_hash(cd / "talvoren02.iso.draft"), edition_hash);
    }
    for (const char* draft : {"talvoren02.xdelta-draft", "talvoren02.xdelta-proof.iso"}) {
        if (cd / draft == at && expected != 0) continue;
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(cd / draft))) << draft << "\n" << run.output;
    }
    if (expected == 5) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << "a FIFO or folder is left as it is";
    }
}

INSTANTIATE_TEST_SUITE_P(Stale, NamesWritten, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                             std::string name = param_info.param.name->file;
                             for (char& ch : name) {
                                 if (ch == '.' || ch == '-') ch = '_';
                             }
                             return name + "_" + aStaleNames[static_cast<int>(param_info.param.stale)];
                         });

}  // namespace
}  // namespace talv::test
#endif
