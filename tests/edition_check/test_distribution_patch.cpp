// make_distribution_patch on the stand-in: with the real xdelta3 the patch turns the original
// into the edition; a patch that does not (a fake xdelta3 that writes a wrong file) or an
// xdelta3 that fails is caught and the patch removed; no xdelta3 on the PATH is reported; a
// volume that fills under xdelta3 is said to be full; Ctrl-C between the stages stops them.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_fixture.h"
#include "common/mapped_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/build/file_compare.h"
#include "edition/build/xdelta.h"
#include "edition/check/original_check.h"
#include "edition/run/track_crc.h"
#include "path_scope.h"
#include "tests/support/outside_tool.h"
#include "tests/support/ctrl_c.h"
#include "tests/support/small_disk.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::CheckDisc;
using test::xdelta3_on_path;

constexpr char kMaking[] =
    "Making the distribution patch \"../english-cd/talvoren02.xdelta\" with xdelta3 ...\n";

struct PatchRun {
    int result;
    std::string output;
    std::uint32_t crc;  // the original's, as the run was given it
    std::string why;    // as the step hands it to its caller
};

// The original's CRC32 as step 1 takes it.
std::uint32_t original_crc32(const CheckDisc& disc) {
    const std::string path = disc.paths.original.string();
    Handle file = kNoHandle;
    EXPECT_EQ(platform().open_file(path.c_str(), Access::Read, file), kErrorSuccess);
    BlockReads pass = whole_file_reads(file, kOriginalTrackBytes);
    EXPECT_EQ(read_block_crcs(std::span(&pass, 1)).unfinished, 1u);
    EXPECT_EQ(platform().close_handle(file), kErrorSuccess);
    return joined_crc32(pass.table);
}

// Made as talv-edition makes it: from the original it holds, with step 1's CRC32 (taken here
// unless the case took it before a Ctrl-C).
PatchRun make_patch(const CheckDisc& disc, std::optional<std::uint32_t> step1_crc = std::nullopt) {
    const std::uint32_t crc = step1_crc ? *step1_crc : original_crc32(disc);
    test::ScopedCurrentDir cwd(disc.paths.work);
    Handle held = kNoHandle;
    EXPECT_EQ(platform().hold_file(kOriginalTrackPath, held), kErrorSuccess);
    FileStamp stamp;
    EXPECT_EQ(platform().file_stamp(held, stamp), kErrorSuccess);
    OutputCapture capture;
    const StepResult result = make_distribution_patch({held, crc, stamp});
    EXPECT_EQ(platform().close_handle(held), kErrorSuccess);
    return {result.exit_code, capture.take(), crc, result.why};
}

// The line that follows a made patch, naming the note beside it.
std::string note_line(const PatchRun& run) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "Beside it, \"../english-cd/talvoren02.xdelta.txt\" gives players the "
                  "original's size and CRC32 (%08x), to check their dump first.\n",
                  run.crc);
    return line;
}

// A disc whose hackable track is a real edition: the stand-in patched by talv-patch.
struct EditionDisc : CheckDisc {
    EditionDisc() {
        const test::RunResult run = patch();
        EXPECT_EQ(run.exit_code, 0) << run.output;
        hackable_hash = test::file_hash(paths.hackable);
    }
    fs::path patch_file() const { return paths.root / "english-cd/talvoren02.xdelta"; }
    fs::path proof_file() const { return paths.root / "english-cd/talvoren02.xdelta-proof.iso"; }
    fs::path draft_file() const { return paths.root / "english-cd/talvoren02.xdelta-draft"; }
    fs::path note_file() const { return paths.root / "english-cd/talvoren02.xdelta.txt"; }
};

TEST(DistributionPatch, TurnsTheOriginalIntoTheEdition) {
    if (!xdelta3_on_path()) GTEST_SKIP() << "xdelta3 is not on the PATH (apt-get install xdelta3)";
    const EditionDisc disc;
    const PatchRun run = make_patch(disc);
    ASSERT_EQ(run.result, 0) << run.output;
    ASSERT_TRUE(fs::exists(disc.patch_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_EQ(run.output, std::string(kMaking) + "Distribution patch \"../english-cd/talvoren02.xdelta\": " +
                              std::to_string(fs::file_size(disc.patch_file())) +
                              " bytes; applied to the original it gives the edition byte for byte.\n" +
                              note_line(run));
    EXPECT_TRUE(disc.tracks_unchanged());

    // Applied here, apart from the program's own proof, it gives the edition again.
    const std::string again = (disc.paths.root / "again.iso").string();
    const std::string original = disc.paths.original.string();
    const std::string patch = disc.patch_file().string();
    const char* const argv[] = {"xdelta3", "-d", "-s", original.c_str(), patch.c_str(),
                                again.c_str(), nullptr};
    int exit_code = -1;
    ASSERT_EQ(system_platform().run_child_process(argv, exit_code), kErrorSuccess);
    ASSERT_EQ(exit_code, 0);
    EXPECT_EQ(test::file_hash(again), disc.hackable_hash);
}

TEST(DistributionPatch, NoXdelta3OnThePathIsReportedWithHowToGetIt) {
    const EditionDisc disc;
    test::TempDir empty;
    test::PathScope path(empty.path().string());
    const PatchRun run = make_patch(disc);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output,
              std::string(kMaking) +
                  "xdelta3 is not on the PATH, so the distribution patch cannot be made.\n"
                  "Install it with \"apt-get install xdelta3\" on Debian, or on Windows put "
                  "xdelta3.exe from the xdelta3 release\n"
                  "(https://github.com/jmacd/xdelta-gpl/releases) in a folder on the PATH.\n");
    EXPECT_FALSE(fs::exists(disc.patch_file()));
    EXPECT_TRUE(disc.tracks_unchanged());
}

// A fake xdelta3: a shell script that logs its arguments, writes a patch file for -e and, for
// -d, runs `decode` with $6 as the file to write (the edition is ../english-cd/talvoren02.iso).
struct FakeXdelta {
    const char* name;
    const char* encode;  // run for -e; $7 is the patch file
    const char* decode;  // run for -d; $6 is the file to write
    bool decodes;        // the run goes on to the proof
    const char* messages;
};

// Named in test output by its case name, not its bytes.
void PrintTo(const FakeXdelta& value, std::ostream* out) { *out << value.name; }

// Puts a fake xdelta3 first on the PATH while it lives; `log` gets one line of arguments a run.
struct FakeXdeltaOnPath {
    FakeXdeltaOnPath(const std::string& encode, const std::string& decode)
        : path((write_script(encode, decode), bin.path().string() + ":/usr/bin:/bin")) {}
    std::string logged() const {
        const std::vector<std::uint8_t> bytes = test::read_file(log);
        return std::string(bytes.begin(), bytes.end());
    }

    test::TempDir bin;
    fs::path log = bin.path() / "arguments.log";
    test::PathScope path;

private:
    void write_script(const std::string& encode, const std::string& decode) const {
        test::write_file(bin.path() / "xdelta3",
                         std::string("#!/bin/sh\n") + "echo \"$@\" >> '" + log.string() + "'\n" +
                             "if [ \"$1\" = -e ]; then " + encode + "; else " + decode + "; fi\n");
        fs::permissions(bin.path() / "xdelta3", fs::perms::owner_all);
    }
};

constexpr char kEncodeArguments[] =
    "-e -9 -f -s ../english-cd/talvoren02.iso.original ../english-cd/talvoren02.iso "
    "../english-cd/talvoren02.xdelta-draft\n";
constexpr char kDecodeArguments[] =
    "-d -f -s ../english-cd/talvoren02.iso.original ../english-cd/talvoren02.xdelta-draft "
    "../english-cd/talvoren02.xdelta-proof.iso\n";
// A decoder that proves the patch, and fails (4) if a patch already holds the final name.
constexpr char kProvingDecoder[] =
    "[ -e ../english-cd/talvoren02.xdelta ] && exit 4; cp ../english-cd/talvoren02.iso \"$6\"";

// clang-format off
const FakeXdelta aFakeXdeltas[] = {
    {"OneByteDifferent",
     "printf 'patch' > \"$7\"",
     "cp ../english-cd/talvoren02.iso \"$6\" && printf 'X' | dd of=\"$6\" bs=1 seek=100 conv=notrunc 2>/dev/null",
     true,
     "The patch turns the original into a track that differs from the edition at 0x00000064!\n"
     "The patch file was removed.\n"},
    {"ShortResult",
     "printf 'patch' > \"$7\"",
     "head -c 100 ../english-cd/talvoren02.iso > \"$6\"",
     true,
     "The patch turns the original into 100 bytes, not the edition's 365191168!\n"
     "The patch file was removed.\n"},
    {"EncoderFails",
     "printf 'half a patch' > \"$7\"; exit 1",
     "exit 0",
     false,
     "xdelta3 failed to make the patch (exit code 1)!\n"},
    {"DecoderFails",
     "printf 'patch' > \"$7\"",
     "printf 'half' > \"$6\"; exit 3",
     true,
     "xdelta3 failed to apply the patch to the original (exit code 3)!\n"},
};
// clang-format on

class DistributionPatchPosix : public ::testing::TestWithParam<FakeXdelta> {};

TEST_P(DistributionPatchPosix, AnXdelta3ThatDoesNotGiveTheEditionIsCaughtAndThePatchRemoved) {
    const FakeXdelta& fake = GetParam();
    const EditionDisc disc;
    const FakeXdeltaOnPath xdelta(fake.encode, fake.decode);
    test::write_file(disc.patch_file(), std::string("a patch for an earlier edition"));

    const PatchRun run = make_patch(disc);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, std::string(kMaking) + fake.messages);
    EXPECT_FALSE(fs::exists(disc.patch_file()));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_TRUE(disc.tracks_unchanged());

    // Run without a shell between: every argument arrives as one word, exactly.
    EXPECT_EQ(xdelta.logged(), std::string(kEncodeArguments) +
                                   (fake.decodes ? kDecodeArguments : ""));
}

INSTANTIATE_TEST_SUITE_P(FakesPosix, DistributionPatchPosix, ::testing::ValuesIn(aFakeXdeltas),
                         [](const ::testing::TestParamInfo<FakeXdelta>& param) {
                             return std::string(param.param.name);
                         });

// Until it is proved the patch is only a draft: a run stopped half way leaves nothing under the
// final name, and a proved patch replaces the earlier one there.
TEST(DistributionPatchDraftPosix, OnlyAProvedPatchTakesTheFinalName) {
    const EditionDisc disc;
    const FakeXdeltaOnPath xdelta("printf 'patch' > \"$7\"", kProvingDecoder);
    test::write_file(disc.patch_file(), std::string("a patch for an earlier edition"));

    const PatchRun run = make_patch(disc);
    EXPECT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(run.output, std::string(kMaking) +
                              "Distribution patch \"../english-cd/talvoren02.xdelta\": 5 bytes; "
                              "applied to the original it gives the edition byte for byte.\n" +
                              note_line(run));
    EXPECT_EQ(test::read_file(disc.patch_file()), (std::vector<std::uint8_t>{'p', 'a', 't', 'c', 'h'}));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_EQ(xdelta.logged(), std::string(kEncodeArguments) + kDecodeArguments);
}

// A proved patch that cannot take its name is reported with the Windows code, and no draft or
// note is left. (The earlier patch has gone by then: one that cannot go stops the step first.)
class PatchNameRefused : public DelegatingPlatform {
public:
    WinError move_file(const char* from, const char* to) override {
        if (std::string_view(to) == kDistributionPatchPath) return kErrorAccessDenied;
        return DelegatingPlatform::move_file(from, to);
    }
};

TEST(DistributionPatchDraftPosix, AProvedPatchThatCannotTakeItsNameIsReported) {
    const EditionDisc disc;
    const FakeXdeltaOnPath xdelta("printf 'patch' > \"$7\"",
                                  "cp ../english-cd/talvoren02.iso \"$6\"");
    test::write_file(disc.patch_file(), std::string("earlier"));
    PatchNameRefused refusing;
    PatchRun run{};
    {
        PlatformOverride use(refusing);
        run = make_patch(disc);
    }
    EXPECT_EQ(run.result, kErrorAccessDenied);
    EXPECT_EQ(run.output, std::string(kMaking) +
                              "Unable to name the proved patch \"../english-cd/talvoren02.xdelta\" "
                              "(" + test::kErrorWord + "5: access denied)!\nThe patch file was removed.\n");
    EXPECT_FALSE(fs::exists(disc.patch_file()));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_FALSE(fs::exists(disc.note_file()));
    EXPECT_TRUE(disc.tracks_unchanged());
}

// An earlier patch that cannot be removed (another program holds it) stops the step before
// xdelta3 runs, and the message does not say that it went.
TEST(DistributionPatchDraftPosix, AnEarlierPatchThatCannotGoIsSaidSoAndNothingIsMade) {
    const EditionDisc disc;
    const FakeXdeltaOnPath xdelta("printf 'patch' > \"$7\"",
                                  "cp ../english-cd/talvoren02.iso \"$6\"");
    test::write_file(disc.patch_file(), std::string("earlier"));
    Handle held = kNoHandle;
    ASSERT_EQ(system_platform().open_file(disc.patch_file().string().c_str(), Access::Read, held),
              kErrorSuccess);
    const PatchRun run = make_patch(disc);
    EXPECT_EQ(system_platform().close_handle(held), kErrorSuccess);
    EXPECT_EQ(run.result, kErrorSharingViolation);
    EXPECT_EQ(run.output, std::string(kMaking) +
                              "Unable to remove the earlier \"../english-cd/talvoren02.xdelta\" "
                              "(" + test::kErrorWord + "32: a track is in use by another program); it was "
                              "made for an earlier edition, so no patch is made now.\n");
    EXPECT_EQ(test::read_file(disc.patch_file()),
              (std::vector<std::uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    EXPECT_FALSE(fs::exists(xdelta.log)) << "xdelta3 ran";
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
}

// What the step hands its caller besides its words: the run's exit value and why, in words
// that finish "... stopped: <why>."; nothing once the patch is made.
TEST(DistributionPatchDraftPosix, AStopGivesTheCallerItsCodeAndWhy) {
    struct WhyCase {
        const char* encode;
        int result;
        std::string why;
    };
    // clang-format off
    const WhyCase cases[] = {
        {"printf 'patch' > \"$7\"",  0,  ""},
        {"exit 1",                   -1, "xdelta3 failed to make the patch (exit code 1)"},
        {"printf 'patch' > \"$7\"; kill -INT $PPID", static_cast<int>(kErrorCancelled),
         "Ctrl-C stopped it before it could make the patch (" + test::kErrorWord +
             "1223: stopped by the user)"},
    };
    // clang-format on
    const EditionDisc disc;
    const std::uint32_t step1_crc = original_crc32(disc);
    for (const WhyCase& c : cases) {
        SCOPED_TRACE(c.encode);
        const FakeXdeltaOnPath xdelta(c.encode, kProvingDecoder);
        const InterruptCatcher catcher;  // talv-edition's, for the whole run
        const PatchRun run = make_patch(disc, step1_crc);
        EXPECT_EQ(run.result, c.result) << run.output;
        EXPECT_EQ(run.why, c.why);
    }
}

// The note beside a made patch: what players check their dump against, and how to apply it.
TEST(DistributionPatchDraftPosix, TheNoteGivesTheOriginalsSizeAndCrc) {
    const EditionDisc disc;
    const FakeXdeltaOnPath xdelta("printf 'patch' > \"$7\"", kProvingDecoder);
    const PatchRun run = make_patch(disc);
    ASSERT_EQ(run.result, 0) << run.output;
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "talvoren02.xdelta turns the game's data track into the English edition.\n"
                  "Check your dump first: talvoren02.iso.original must be 365191168 bytes long, "
                  "with CRC32 %08x.\n"
                  "Then: xdelta3 -d -s talvoren02.iso.original talvoren02.xdelta talvoren02.iso\n",
                  run.crc);
    const std::vector<std::uint8_t> note = test::read_file(disc.note_file());
    EXPECT_EQ(std::string(note.begin(), note.end()), expected);
}


// xdelta3 that is there but cannot start (a script whose interpreter is missing) is said so
// with its cause, not as missing from the PATH; Ctrl-C while it runs stops it cleanly.
struct StartCase {
    const char* name;
    const char* script;  // the whole of the fake xdelta3
    int result;
    const char* messages;
};

void PrintTo(const StartCase& value, std::ostream* out) { *out << value.name; }

// clang-format off
const StartCase aStartCases[] = {
    {"MissingInterpreter", "#!/no/such/interpreter\n", 193,
     "xdelta3 could not be started (error 193: the program is not one this system can start)!\n"},
    {"CtrlC", "#!/bin/sh\nprintf 'half' > \"$7\"\nkill -INT $PPID\nexec sleep 30\n", 1223,
     "xdelta3 was stopped (Ctrl-C) before it could make the patch; the patch's drafts were "
     "removed.\n"},
};
// clang-format on

class XdeltaStartPosix : public ::testing::TestWithParam<StartCase> {};

TEST_P(XdeltaStartPosix, IsSaidWithItsCauseAndLeavesNoDraft) {
    const StartCase& c = GetParam();
    const EditionDisc disc;
    test::TempDir bin;
    test::write_file(bin.path() / "xdelta3", std::string(c.script));
    fs::permissions(bin.path() / "xdelta3", fs::perms::owner_all);
    test::PathScope path(bin.path().string() + ":/usr/bin:/bin");
    const PatchRun run = make_patch(disc);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.output, std::string(kMaking) + c.messages);
    EXPECT_FALSE(fs::exists(disc.patch_file()));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_TRUE(disc.tracks_unchanged());
}

INSTANTIATE_TEST_SUITE_P(StartsPosix, XdeltaStartPosix, ::testing::ValuesIn(aStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& param) {
                             return std::string(param.param.name);
                         });

#if !defined(_WIN32)

// --- A volume that fills under xdelta3 (a size-limited tmpfs: root only, skipped elsewhere)

struct FullCase {
    const char* name;
    std::uint64_t room;  // left free on english-cd/'s volume before the patch is made
    const char* what;    // what xdelta3 failed to do
};

void PrintTo(const FullCase& value, std::ostream* out) { *out << value.name; }

// The stand-in's patch is well under 16 MB; the proof is the whole track.
// clang-format off
const FullCase aFullCases[] = {
    {"WhileThePatchIsMade",    0,        "make the patch"},
    {"WhileTheProofIsApplied", 16 << 20, "apply the patch to the original"},
};
// clang-format on

class FullVolumePosix : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullVolumePosix, IsSaidWithTheDiskFullCodeAndLeavesNoDraft) {
    const FullCase& c = GetParam();
    if (!xdelta3_on_path()) GTEST_SKIP() << "xdelta3 is not on the PATH (apt-get install xdelta3)";
    const EditionDisc disc;
    // The original stays on the big disk: its holes take no room as xdelta3 reads it.
    const test::SmallDisk small(disc.paths.original.parent_path(), "512m",
                                "talvoren02.iso.original");
    if (!small.ready()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    small.fill(c.room);
    const PatchRun run = make_patch(disc);
    EXPECT_EQ(run.result, kErrorDiskFull);
    const std::string start = std::string(kMaking) + "xdelta3 failed to " + c.what + " (exit code ";
    EXPECT_EQ(run.output.rfind(start, 0), 0u) << run.output;
    const std::string reason = "): the drive of \"../english-cd/\" is full (" + test::kErrorWord +
                               "112: the disk is full). The patch's drafts were removed; make "
                               "room there and run again.\n";
    ASSERT_GT(run.output.size(), reason.size());
    EXPECT_EQ(run.output.substr(run.output.size() - reason.size()), reason) << run.output;
    EXPECT_EQ(run.output.find('\n', start.size()), run.output.size() - 1) << "one line";
    EXPECT_FALSE(fs::exists(disc.patch_file()));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_EQ(test::file_hash(disc.paths.hackable), disc.hackable_hash);
}

INSTANTIATE_TEST_SUITE_P(StagesPosix, FullVolumePosix, ::testing::ValuesIn(aFullCases),
                         [](const ::testing::TestParamInfo<FullCase>& param) {
                             return std::string(param.param.name);
                         });

#endif

// --- Ctrl-C at the stages' ends: each one is looked for before the next stage begins, and the
// drafts go

enum class CtrlCMoment {
    BeforeTheRun,       // already come when the step begins
    AsTheEncoderEnds,   // the encoder sends it and exits 0 at once
    AfterTheCompare,    // as the proof's compare has found every byte the same
};

struct StageCase {
    const char* name;
    CtrlCMoment moment;
    const char* messages;  // after the first line
    const char* logged;    // the runs of xdelta3
};

void PrintTo(const StageCase& value, std::ostream* out) { *out << value.name; }

// clang-format off
const StageCase aStageCases[] = {
    {"BeforeThePatchIsMade", CtrlCMoment::BeforeTheRun,
     "The run was stopped (Ctrl-C) before it could make the patch; the patch's drafts were "
     "removed.\n",
     ""},
    {"AsTheEncoderEnds", CtrlCMoment::AsTheEncoderEnds,
     "xdelta3 was stopped (Ctrl-C) before it could make the patch; the patch's drafts were "
     "removed.\n",
     kEncodeArguments},
    {"AfterTheWholeCompare", CtrlCMoment::AfterTheCompare,
     "The run was stopped (Ctrl-C) before it could check the original again; the patch's drafts "
     "were removed.\n",
     nullptr},
};
// clang-format on

class CtrlCAtAStagePosix : public ::testing::TestWithParam<StageCase> {};

TEST_P(CtrlCAtAStagePosix, StopsTheNextStageAndRemovesTheDrafts) {
    const StageCase& c = GetParam();
    const EditionDisc disc;
    test::write_file(disc.patch_file(), std::string("a patch for an earlier edition"));
    const bool by_encoder = c.moment == CtrlCMoment::AsTheEncoderEnds;
    const FakeXdeltaOnPath xdelta(by_encoder ? "printf 'patch' > \"$7\"; kill -INT $PPID"
                                             : "printf 'patch' > \"$7\"",
                                  kProvingDecoder);
    const std::uint32_t step1_crc = original_crc32(disc);
    // talv-edition's, for the whole run.
    const InterruptCatcher catcher;
    if (c.moment == CtrlCMoment::BeforeTheRun) {
        ASSERT_TRUE(test::send_ctrl_c());
    }
    const std::uint64_t size = fs::file_size(disc.paths.hackable);
    bool sent = false;
    const CompareProgressHook hook([&](std::uint64_t compared) {
        if (c.moment == CtrlCMoment::AfterTheCompare && compared == size) {
            sent = test::send_ctrl_c();
        }
    });
    const PatchRun run = make_patch(disc, step1_crc);
    if (c.moment == CtrlCMoment::AfterTheCompare) {
        ASSERT_TRUE(sent) << run.output;
    }
    EXPECT_EQ(run.result, kErrorCancelled);
    EXPECT_EQ(run.output, std::string(kMaking) + c.messages);
    EXPECT_FALSE(fs::exists(disc.patch_file()));
    EXPECT_FALSE(fs::exists(disc.draft_file()));
    EXPECT_FALSE(fs::exists(disc.proof_file()));
    EXPECT_FALSE(fs::exists(disc.note_file()));
    EXPECT_TRUE(disc.tracks_unchanged());
    if (c.logged == nullptr) {
        EXPECT_EQ(xdelta.logged(), std::string(kEncodeArguments) + kDecodeArguments);
    } else if (*c.logged == '\0') {
        EXPECT_FALSE(fs::exists(xdelta.log)) << "xdelta3 ran";
    } else {
        EXPECT_EQ(xdelta.logged(), c.logged);
    }
}

INSTANTIATE_TEST_SUITE_P(MomentsPosix, CtrlCAtAStagePosix, ::testing::ValuesIn(aStageCases),
                         [](const ::testing::TestParamInfo<StageCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace talv
