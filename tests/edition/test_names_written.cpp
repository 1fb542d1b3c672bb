// Every name talv-edition writes, when a stale link (to the original, to the last good
// edition, to a file outside), a FIFO or a folder is there: the files the link leads to stay
// byte for byte, nothing hangs, and the run's result is true — the name replaced where that
// harms nothing, a refusal that names it where it cannot be.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/edition/edition_child.h"
#include "tests/edition_check/check_fixture.h"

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
};
constexpr int kStaleKinds = 8;

constexpr const char* aStaleNames[kStaleKinds] = {
    "SymlinkToOriginal", "HardLinkToOriginal", "SymlinkToEdition", "HardLinkToEdition",
    "SymlinkOutside",    "HardLinkOutside",    "Fifo",             "Folder",
};

struct NameCase {
    const char* file;       // under work/ for the log, under english-cd/ for the rest
    bool in_work;
    bool needs_xdelta;      // written only by -xdelta
    int exit_code[kStaleKinds];  // low 8 bits; -2: the case makes no sense (a link to itself)
};

// 32: the original is held, so another name of it (a hard link) cannot go; 5: a folder or FIFO
// is refused and left. The log never stops a run: one without it goes on, and ends with the code
// of why the log could not be made.
// clang-format off
const NameCase aNameCases[] = {
    //                                     SymO HardO SymE HardE SymX HardX Fifo Folder
    {"edition.log",               true,  false, {0,   32,   0,   0,    0,   0,    5,   5}},
    {"talvoren02.iso.draft",      false, false, {0,   32,   0,   0,    0,   0,    5,   5}},
    {"talvoren02.iso",            false, false, {0,   32,   -2,  -2,   0,   0,    0,   5}},
    {"talvoren02.xdelta-draft",   false, true,  {0,   32,   0,   0,    0,   0,    5,   5}},
    {"talvoren02.xdelta-proof.iso", false, true, {0,  32,   0,   0,    0,   0,    5,   5}},
    {"talvoren02.xdelta",         false, true,  {0,   32,   0,   0,    0,   0,    0,   5}},
    {"talvoren02.xdelta.txt",     false, true,  {0,   32,   0,   0,    0,   0,    0,   5}},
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
        }
    }
};

TEST_P(NamesWritten, LeaveWhatTheyLeadToAndGiveATrueResult) {
    const Case& c = GetParam();
    const fs::path at = (c.name->in_work ? disc.paths.work : cd) / c.name->file;
    plant(at, c.stale);
    if (HasFatalFailure()) return;
    const std::vector<std::uint8_t> outside_bytes = read_file(outside);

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
                              c.stale == Stale::HardLinkToOriginal;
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
