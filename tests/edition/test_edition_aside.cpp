// The edition built aside from a held original: a changed original is never reported as a
// build, a second run is refused at once, a kill at any moment leaves the last good edition or
// none, and a full disk, a log cut short and an old patch that cannot go are said truly.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "common/track_pair.h"
#include "common/view_fault.h"
#include "tests/edition/edition_child.h"
#include "tests/edition/edition_fixture.h"
#include "tests/edition_check/check_fixture.h"
#include "tests/support/small_disk.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

// A stand-in with its last good edition built.
class EditionAside : public ::testing::Test {
protected:
    // disc must stay the first member: cd and draft are built from its paths, and members are
    // initialised in order of declaration.
    CheckDisc disc;
    fs::path cd = disc.paths.original.parent_path();
    fs::path draft = cd / "talvoren02.iso.draft";
    std::uint64_t edition_hash = 0;

    void build_last_good() {
        const EditionChildRun clean = run_edition_in_child(disc.paths.work, {});
        // A failed ASSERT returns from this helper only, not from the test, so callers check
        // HasFatalFailure() before they go on.
        ASSERT_TRUE(clean.exited && clean.status == 0) << clean.output;
        edition_hash = file_hash(disc.paths.hackable);
    }
};

// --- The original changed during the run

struct ChangeCase {
    const char* name;
    int step;  // when the hook changes it
    // The hook calls this inside the forked child, so a change must go to the disk; a change in
    // memory would be lost to the parent.
    void (*change)(const CheckDisc& disc);
    bool xdelta;
    const char* why_starts;  // the reason in the final line, up to the figures
    const char* removed;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void write_a_byte(const CheckDisc& disc) {
    // A writer that ignores the hold (POSIX locks are advisory).
    std::fstream track(disc.paths.original, std::ios::in | std::ios::out | std::ios::binary);
    // One byte is overwritten in place, so the length stays the same and only the content can give
    // the change away.
    track.seekp(0x8000);
    track.put('\x5A');
}

// The byte that is there written again: the bytes and CRC32 stay, the times move.
void write_the_same_byte(const CheckDisc& disc) {
    std::fstream track(disc.paths.original, std::ios::in | std::ios::out | std::ios::binary);
    track.seekg(0x8000);
    const int byte = track.get();
    track.seekp(0x8000);
    track.put(static_cast<char>(byte));
}

// Puts a byte-for-byte copy under the original's name. The CRC32 stays the same, so only the
// identity of the file can reveal the swap, and that is the reason the table expects.
void rename_another_into_place(const CheckDisc& disc) {
    const fs::path other = disc.paths.root / "other.iso";
    fs::copy_file(disc.paths.original, other);
    fs::rename(other, disc.paths.original);
}

// clang-format off
const ChangeCase aChangeCases[] = {
    {"AByteInStep2",        2, write_a_byte,              false, "its CRC32 is now ",
     "the edition built from it was removed"},
    {"AByteInStep4",        4, write_a_byte,              false, "its CRC32 is now ",
     "the edition built from it was removed"},
    {"RenamedIntoPlace",    3, rename_another_into_place, false,
     "\"../english-cd/talvoren02.iso.original\" now names another file, not the one step 1 checked",
     "the edition built from it was removed"},
    {"AByteBeforeThePatch", 6, write_a_byte,              true,  "its CRC32 is now ",
     "the patch made from it was removed"},
    {"TheSameByteBeforeThePatch", 6, write_the_same_byte, true,
     "it was written to since step 1: its modification or change time moved",
     "the patch made from it was removed"},
    {"TheSameByteInStep4",  4, write_the_same_byte,       false,
     "it was written to since step 1: its modification or change time moved",
     "the edition built from it was removed"},
};
// clang-format on

class OriginalChanged : public EditionAside, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(OriginalChanged, GivesNotBuiltAndNoPatch) {
    const ChangeCase& c = GetParam();
    build_last_good();
    if (HasFatalFailure()) return;
    // A patch for the last good edition, which a build that replaces it removes.
    const fs::path old_patch = disc.paths.root / "old.xdelta";
    write_file(old_patch, std::string("the last good edition's patch"));
    // The patch is copied into place so that old_patch remains as a reference for the comparison
    // after the run.
    fs::copy_file(old_patch, cd / "talvoren02.xdelta");
    EditionHooks hooks;
    // c and disc are captured by reference, which is sound because run_edition_in_child returns
    // before either goes out of scope.
    hooks.at_step = [&](int step) {
        if (step == c.step) c.change(disc);
    };
    const EditionChildRun run = run_edition_in_child(
        disc.paths.work, c.xdelta ? std::vector<std::string>{"-xdelta"} : std::vector<std::string>{},
        hooks);
    ASSERT_TRUE(run.exited) << run.output;
    // A process hands back only the low 8 bits of its exit code, so a result of -1 reads as 0xFF
    // here.
    EXPECT_EQ(run.status, 0xFF) << run.output;
    const std::string expected_start =
        std::string("English edition NOT built: the original track changed during the run (") +
        c.why_starts;
    // rfind with position 0 can match only at the start, so this is a prefix test. The figures
    // after why_starts vary and are left out.
    EXPECT_EQ(last_line(run.output).rfind(expected_start, 0), 0u) << run.output;
    EXPECT_NE(last_line(run.output).find(c.removed), std::string::npos) << run.output;
    if (c.step < 6) {
        // The last good edition stays, and so does its patch.
        EXPECT_EQ(read_file(cd / "talvoren02.xdelta"), read_file(old_patch));
    } else {
        // A change at step 6 comes after the old patch had to go, and the patch made from the
        // changed original must go too, so neither may remain.
        EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta")) << run.output;
    }
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta-draft"));
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta-proof.iso"));
    EXPECT_FALSE(fs::exists(draft));
    if (c.step < 6) {
        // Not built: the last good edition stays.
        EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
        // The whole output is searched, not just the last line, because an earlier claim of
        // success would also mislead the reader.
        EXPECT_EQ(run.output.find("English edition built"), std::string::npos) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, OriginalChanged, ::testing::ValuesIn(aChangeCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- The draft changed behind the run: the verdict is read back from the file

// Made as step 5 begins, once both programs have written the draft.
struct DraftChange {
    const char* name;
    void (*change)(const fs::path& draft);
};

// Cut to 100 MB and grown back to its length: zeros from there, where no program wrote.
void cut_and_regrow(const fs::path& draft) {
    const std::uintmax_t size = fs::file_size(draft);
    fs::resize_file(draft, 100 * std::uintmax_t{1} << 20);
    fs::resize_file(draft, size);
}

void write_eight_bytes(const fs::path& draft) {
    // A writer that ignores the hold (POSIX locks are advisory), far from what the programs write.
    std::fstream track(draft, std::ios::in | std::ios::out | std::ios::binary);
    track.seekp(0x8000000);
    track.write("EIGHT BY", 8);
}

// clang-format off
const DraftChange aDraftChanges[] = {
    {"CutAndRegrown", cut_and_regrow},
    {"EightBytes",    write_eight_bytes},
};
// clang-format on

class DraftChanged : public EditionAside, public ::testing::WithParamInterface<DraftChange> {};

TEST_P(DraftChanged, GivesNotBuiltAndKeepsTheLastGoodEdition) {
    const DraftChange& c = GetParam();
    // Bytes of the original where no program writes (the stand-in is zeros there otherwise).
    {
        std::fstream track(disc.paths.original, std::ios::in | std::ios::out | std::ios::binary);
        track.seekp(0x8000000);
        track.write("original bytes", 14);
    }
    const std::uint64_t original_hash = file_hash(disc.paths.original);
    build_last_good();
    if (HasFatalFailure()) return;
    EditionHooks hooks;
    hooks.at_step = [&](int step) {
        if (step == 5) c.change(draft);
    };
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {}, hooks);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0xFF) << run.output;
    // The first block that differs from the original where nothing wrote: the planted bytes at
    // the latest, and for the cut, nothing below 100 MB.
    const std::string start =
        "English edition NOT built: step 5 (the built track) stopped: its bytes from 0x";
    const std::string end = ", which neither program wrote, are no longer the original's: "
                            "something else wrote to it during the run.\n";
    const std::string line = last_line(run.output);
    ASSERT_EQ(line.size(), start.size() + 8 + end.size()) << run.output;
    EXPECT_EQ(line.substr(0, start.size()), start);
    EXPECT_EQ(line.substr(start.size() + 8), end);
    const std::uint64_t at = std::stoull(line.substr(start.size(), 8), nullptr, 16);
    EXPECT_LE(at, 0x8000000u);
    EXPECT_GE(at, c.change == cut_and_regrow ? 100u << 20 : 0x8000000u);
    EXPECT_NE(run.output.find("The unfinished edition \"../english-cd/talvoren02.iso.draft\" was "
                              "removed; \"../english-cd/talvoren02.iso\" is as it was.\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
    EXPECT_EQ(file_hash(disc.paths.original), original_hash);
}

INSTANTIATE_TEST_SUITE_P(Draft, DraftChanged, ::testing::ValuesIn(aDraftChanges),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- Ctrl-C in steps 2 to 5: the run stops where it next looks, its draft removed

struct InterruptCase {
    const char* name;
    int step;  // Ctrl-C comes as this step begins
    std::vector<std::string> options;
    const char* final_line;  // up to the words of the code
    bool draft_made;
};

// clang-format off
const InterruptCase aInterruptCases[] = {
    {"DuringTheCheck", 2, {"-check"}, "English edition NOT built: step 2 (the input check) stopped: ",        false},
    {"BeforeTheCopy",  3, {},         "English edition NOT built: step 3 (a fresh hackable track) stopped: ", true},
    {"DuringThePatch", 4, {},         "English edition NOT built: step 4 (the patch run) stopped: ",          true},
    {"DuringReadBack", 5, {},         "English edition NOT built: step 5 (the built track) stopped: ",        true},
};
// clang-format on

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class Interrupted : public EditionAside, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupted, StopsWhereTheRunNextLooksWithTheDraftRemoved) {
    const InterruptCase& c = GetParam();
    build_last_good();
    if (HasFatalFailure()) return;
    EditionHooks hooks;
    hooks.at_step = [&](int step) {
        if (step == c.step) ::raise(SIGINT);  // the run's catcher only notes it
    };
    const EditionChildRun run = run_edition_in_child(disc.paths.work, c.options, hooks);
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.output;
    EXPECT_EQ(run.status, 1223 & 0xFF) << run.output;
    EXPECT_EQ(last_line(run.output), c.final_line + std::string("Ctrl-C stopped it (") + kErrorWord +
                                         "1223: stopped by the user).\n")
        << run.output;
    EXPECT_EQ(run.output.find("The unfinished edition \"../english-cd/talvoren02.iso.draft\" was "
                              "removed;") != std::string::npos,
              c.draft_made)
        << run.output;
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
}

INSTANTIATE_TEST_SUITE_P(CtrlC, Interrupted, ::testing::ValuesIn(aInterruptCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- The old patch stays with the old edition when the new one cannot take its name

TEST_F(EditionAside, AnOldPatchSurvivesAFailedRenameOfTheEdition) {
    build_last_good();
    if (HasFatalFailure()) return;
    const std::string patch_text = "the last good edition's patch";
    const std::string note_text = "the last good edition's note";
    write_file(cd / "talvoren02.xdelta", patch_text);
    write_file(cd / "talvoren02.xdelta.txt", note_text);
    EditionChildRun run{};
    {
        // Another program holds the old edition, so the rename is refused.
        Handle held = kNoHandle;
        ASSERT_EQ(platform().open_file(disc.paths.hackable.c_str(), Access::Read, held),
                  kErrorSuccess);
        run = run_edition_in_child(disc.paths.work, {});
        EXPECT_EQ(platform().close_handle(held), kErrorSuccess);
    }
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 5) << run.output;
    EXPECT_NE(run.output.find("English edition built, but only as "
                              "\"../english-cd/talvoren02.iso.draft\""),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Removed \""), std::string::npos) << run.output;
    EXPECT_EQ(read_file(cd / "talvoren02.xdelta"),
              std::vector<std::uint8_t>(patch_text.begin(), patch_text.end()));
    EXPECT_EQ(read_file(cd / "talvoren02.xdelta.txt"),
              std::vector<std::uint8_t>(note_text.begin(), note_text.end()));
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta-old"));
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta.txt-old"));
    EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
    EXPECT_TRUE(fs::exists(draft));
    fs::remove(draft);
}

// And when it can, the old patch goes, said so, with nothing left aside.
TEST_F(EditionAside, AnOldPatchGoesOnceTheEditionHasItsName) {
    build_last_good();
    if (HasFatalFailure()) return;
    write_file(cd / "talvoren02.xdelta", std::string("the last good edition's patch"));
    write_file(cd / "talvoren02.xdelta-old", std::string("a stale one, set aside by a killed run"));
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {});
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Removed \"../english-cd/talvoren02.xdelta\", made for the edition "
                              "this build replaces.\n\nEnglish edition built: "),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta"));
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta-old"));
}

// --- A second run while one holds the original

TEST_F(EditionAside, ASecondRunIsRefusedAtOnceAndLeavesTheFirstRunsLog) {
    write_file(disc.paths.work / "edition.log", std::string("the first run's log"));
    // The first run, as another process holding the original.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        Handle held = kNoHandle;
        const std::string original = disc.paths.original.string();
        const char answer = platform().hold_file(original.c_str(), held) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    const auto started = std::chrono::steady_clock::now();
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {});
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 32);
    EXPECT_EQ(run.output,
              "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n\n"
              "English edition NOT built: step 1 (the original track) stopped: another program, "
              "perhaps another talv-edition, is using the original track (" + kErrorWord + "32); "
              "wait until it ends, then run again.\n");
    EXPECT_LT(took, std::chrono::seconds(5)) << "refused at once";
    EXPECT_EQ(read_file(disc.paths.work / "edition.log"),
              (std::vector<std::uint8_t>{'t', 'h', 'e', ' ', 'f', 'i', 'r', 's', 't', ' ', 'r', 'u',
                                         'n', '\'', 's', ' ', 'l', 'o', 'g'}));
    EXPECT_EQ(file_hash(disc.paths.hackable), disc.hackable_hash);
}

// --- Kills at seeded random moments

TEST_F(EditionAside, AKillAtAnyMomentLeavesTheLastGoodEditionOrNone) {
#if !defined(TALV_EDITION_PROGRAM)
    GTEST_SKIP() << "needs the built program";
#else
    build_last_good();
    if (HasFatalFailure()) return;
    // The seed is fixed, so one standard library gives the same eight moments on every run, and
    // the trace names the moment of a failure.
    std::mt19937 seeded(20240917u);
    std::uniform_int_distribution<int> moment_ms(0, 3000);
    for (int kill = 0; kill < 8; ++kill) {
        const int after = moment_ms(seeded);
        SCOPED_TRACE("killed after " + std::to_string(after) + " ms");
        const pid_t child = ::fork();
        if (child == 0) {
            // 126 and 127 mark a child that could not change folder or start the program, as
            // shells use them.
            if (::chdir(disc.paths.work.c_str()) != 0) ::_exit(126);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(TALV_EDITION_PROGRAM, TALV_EDITION_PROGRAM, "-xdelta", nullptr);
            ::_exit(127);
        }
        // The time counts from the fork, so a delay near 0 may kill the child before the program
        // has even started.
        std::this_thread::sleep_for(std::chrono::milliseconds(after));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(file_hash(disc.paths.original), disc.original_hash);
        // A missing track is allowed, a partial one is not. A run that finished before its kill
        // built from the same unchanged original, so its track has the same hash as the last good
        // one.
        if (fs::exists(disc.paths.hackable)) {
            EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
        }
        // xdelta3 ends with the run that started it: nothing goes on writing a proof.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const bool proof = fs::exists(cd / "talvoren02.xdelta-proof.iso");
        // The size is taken twice, 300 ms apart. A proof left by the kill may stay, but if it
        // grows, some process outlived the run and is still writing it.
        const std::uintmax_t size = proof ? fs::file_size(cd / "talvoren02.xdelta-proof.iso") : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (proof) {
            EXPECT_EQ(fs::file_size(cd / "talvoren02.xdelta-proof.iso"), size);
        }
    }
    // The last run starts without an edition but with whatever the eight kills left behind, so it
    // must both build the track and clear the leftover drafts.
    fs::remove(disc.paths.hackable);
    const EditionChildRun plain = run_edition_in_child(disc.paths.work, {"-xdelta"});
    ASSERT_TRUE(plain.exited && plain.status == 0) << plain.output;
    EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
    EXPECT_EQ(file_hash(disc.paths.original), disc.original_hash);
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta-draft"));
    EXPECT_FALSE(fs::exists(cd / "talvoren02.xdelta-proof.iso"));
#endif
}

// --- Real small disks: a size-limited tmpfs (root only; skipped visibly elsewhere)

TEST_F(EditionAside, TooLittleRoomForTheEditionIsRefusedWithTheFiguresBeforeAnyWrite) {
    // The original stays on the big disk: a tmpfs would take room for its holes as it is read.
    const SmallDisk small(cd, "100m", "talvoren02.iso.original");
    if (!small.ready()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::uint64_t hackable_before = file_hash(disc.paths.hackable);
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {});
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 112);
    EXPECT_NE(run.output.find("\nStep 3: a fresh hackable track.\n"
                              "The drive of \"../english-cd/\" has "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" bytes free; the edition needs 377487360, so nothing was written. "
                              "Make room there and run again.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(last_line(run.output),
              "English edition NOT built: step 3 (a fresh hackable track) stopped: there is no "
              "room for the edition (" + kErrorWord + "112: the disk is full).\n");
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(file_hash(disc.paths.hackable), hackable_before);
}

// With -xdelta the patch's proof (an edition again) and the patch (at most one) count too: room
// for the edition alone is refused before anything is written.
TEST_F(EditionAside, RoomForTheEditionButNotItsPatchIsRefusedBeforeAnyWrite) {
    fs::remove(disc.paths.hackable);  // no old edition whose room the run would free
    const SmallDisk small(cd, "600m", "talvoren02.iso.original");
    if (!small.ready()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {"-xdelta"});
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 112);
    EXPECT_NE(run.output.find(" bytes free; the edition and its distribution patch need 1132462080 "
                              "(the edition, the patch's proof and the patch), so nothing was "
                              "written. Make room there and run again.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(last_line(run.output),
              "English edition NOT built: step 3 (a fresh hackable track) stopped: there is no "
              "room for the edition (" + kErrorWord + "112: the disk is full).\n");
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_FALSE(fs::exists(disc.paths.hackable));
}

TEST_F(EditionAside, ALogCutByAFullDiskIsSaidOnTheConsoleAndInTheCode) {
    const SmallDisk small(disc.paths.work, "64m");
    if (!small.ready()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    small.fill(2048);
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {});
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 112) << run.output;
    EXPECT_NE(run.output.find("English edition built: ../english-cd/talvoren02.iso"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(last_line(run.output),
              "The log \"edition.log\" could not be written whole (" + kErrorWord + "112: the disk "
              "is full): it ends early, so read this console instead.\n");
    const std::uintmax_t log_size = fs::file_size(disc.paths.work / "edition.log");
    EXPECT_LT(log_size, run.output.size());
}

// --- An old patch that cannot go (chattr +i; needs a file system that has the flag)

TEST_F(EditionAside, AnImmutableOldPatchIsSaidAndTheOldEditionStaysWithIt) {
    build_last_good();
    if (HasFatalFailure()) return;
    const fs::path patch = cd / "talvoren02.xdelta";
    write_file(patch, std::string("the last good edition's patch"));
    const std::string lock = "chattr +i '" + patch.string() + "' 2>/dev/null";
    if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "chattr +i is not available here";
    const EditionChildRun run = run_edition_in_child(disc.paths.work, {"-xdelta"});
    const std::string unlock = "chattr -i '" + patch.string() + "'";
    EXPECT_EQ(std::system(unlock.c_str()), 0);

    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 5) << run.output;
    EXPECT_NE(run.output.find("Unable to remove \"../english-cd/talvoren02.xdelta\", made for the "
                              "edition this build would replace (" + kErrorWord + "5: access "
                              "denied); the old edition and its patch were left as they were.\n"
                              "The unfinished edition \"../english-cd/talvoren02.iso.draft\" was "
                              "removed; \"../english-cd/talvoren02.iso\" is as it was.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(last_line(run.output),
              "English edition NOT built: step 5 (the built track) stopped: the old patch "
              "\"../english-cd/talvoren02.xdelta\" could not be removed (" + kErrorWord + "5: access "
              "denied).\n");
    EXPECT_EQ(file_hash(disc.paths.hackable), edition_hash);
    EXPECT_FALSE(fs::exists(draft));
}

// --- A view that faults: the seam's message and code, then the run's last words

TEST_F(EditionAside, AViewFaultEndsWithTheDraftRemovedAndSaidSo) {
    EditionHooks hooks;
    hooks.at_step = [&](int step) {
        if (step != 4) return;
        // What a backend's handler does at a fault, once it has released the files.
        say_view_fault(kEditionDraftPath, 0x1000, kErrorDiskFull);
        ::_exit(112);
    };
    const fs::path printed = disc.paths.root / "fault-output.txt";
    const ChildExit end = in_child([&] {
        // Straight to a file: the process ends inside the run, before any capture is read.
        const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ScopedCurrentDir cwd(disc.paths.work);
        const char* const argv[] = {"talv-edition", nullptr};
        return edition_main_hooked(1, argv, hooks);
    });
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 112);
    const std::vector<std::uint8_t> bytes = read_file(printed);
    const std::string output(bytes.begin(), bytes.end());
    const std::string ending = "A view of \"../english-cd/talvoren02.iso.draft\" failed at offset "
                               "0x00001000: the disk is full (" + kErrorWord + "112)!\n"
                               "Aborting!\n"
                               "The unfinished edition \"../english-cd/talvoren02.iso.draft\" was "
                               "removed; \"../english-cd/talvoren02.iso\" is as it was.\n";
    ASSERT_GE(output.size(), ending.size()) << output;
    EXPECT_EQ(output.substr(output.size() - ending.size()), ending) << output;
    // The log gets the same words, as it gets everything printed.
    const std::vector<std::uint8_t> logged = read_file(disc.paths.work / "edition.log");
    EXPECT_EQ(std::string(logged.begin(), logged.end()), output);
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_TRUE(disc.tracks_unchanged());
}

// Its holes read as zeros by read_at, taking no room, where a view of them would fault for want
// of pages: step 1 reads the whole track, and the run stops at the room check with its code.
TEST_F(EditionAside, ASparseOriginalOnAFullTmpfsIsReadWholeAndTheRoomCheckStopsTheRun) {
#if !defined(TALV_EDITION_PROGRAM)
    GTEST_SKIP() << "needs the built program";
#else
    const std::uint32_t crc = file_crc32(disc.paths.original);
    const SmallDisk small(cd, "400m");
    if (!small.ready()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    small.fill(0);
    const fs::path printed = disc.paths.root / "fault-output.txt";
    // A process of its own, so that a fault ends only it.
    const ChildExit end = in_child([&] {
        if (::chdir(disc.paths.work.c_str()) != 0) return 126;
        const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::execl(TALV_EDITION_PROGRAM, TALV_EDITION_PROGRAM, nullptr);
        return 127;
    });
    const std::vector<std::uint8_t> bytes = read_file(printed);
    const std::string output(bytes.begin(), bytes.end());
    ASSERT_TRUE(end.exited) << "signal " << end.status << "\n" << output;
    EXPECT_EQ(end.status, 112) << output;
    char crc_line[80];
    std::snprintf(crc_line, sizeof crc_line, "Original track: 365191168 bytes, CRC32 %08x.\n", crc);
    EXPECT_NE(output.find(crc_line), std::string::npos) << output;
    EXPECT_EQ(last_line(output), "English edition NOT built: step 3 (a fresh hackable track) "
                                 "stopped: there is no room for the edition (" +
                                     kErrorWord + "112: the disk is full).\n")
        << output;
    EXPECT_FALSE(fs::exists(draft));
    EXPECT_EQ(file_hash(disc.paths.original), disc.original_hash);
#endif
}

}  // namespace
}  // namespace talv::test
#endif
