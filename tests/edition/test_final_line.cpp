// The final line of a run that stops: which step, why in plain words, and that step's code.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/edition_run.h"
#include "edition/run/failure_words.h"
#include "tests/edition/edition_fixture.h"
#include "tests/support/child_process.h"

namespace talv::test {
namespace {

struct WordsCase {
    WinError code;
    const char* words;  // after kErrorWord
};

// The meanings a translator is told for the common codes.
// clang-format off
const WordsCase aWordsCases[] = {
    {2,    "2: a file is missing"},
    {3,    "3: a folder is missing"},
    {5,    "5: access denied"},
    {32,   "32: a track is in use by another program"},
    {87,   "87: a track is shorter than a window"},
    {112,  "112: the disk is full"},
    {1006, "1006: a file is empty"},
    {8,    "8: out of memory"},
    {9999, "9999"},
};
// clang-format on

TEST(FailureWords, CommonWindowsCodesHaveTheirMeanings) {
    for (const WordsCase& c : aWordsCases) {
        EXPECT_EQ(error_words(c.code), kErrorWord + c.words);
    }
    EXPECT_EQ(program_result_words("talv-patch", -1),
              "talv-patch stopped at a check (its message is above)");
    EXPECT_EQ(program_result_words("talv-mix", 112),
              "talv-mix stopped with " + kErrorWord + "112: the disk is full");
}

// Holds the hackable track with no sharing, as another program would.
class HeldFile {
public:
    explicit HeldFile(const char* path) {
        code = platform().open_file(path, Access::Read, m_file);
    }
    ~HeldFile() {
        if (m_file != kNoHandle) (void)platform().close_handle(m_file);
    }
    WinError code;

private:
    Handle m_file = kNoHandle;
};

// The one mapping that only the remix makes: the hackable track grown to 360 MB.
class RemixMappingFails : public DelegatingPlatform {
public:
    WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                            Handle& mapping) override {
        if (max_size == 0x16800000) return kErrorDiskFull;
        return DelegatingPlatform::create_mapping(file, access, max_size, mapping);
    }
};

// The remix's MIX files cannot be opened: the open-file limit is reached.
class TooManyOpenFiles : public DelegatingPlatform {
public:
    bool armed = false;  // from step 4: the input check must pass
    WinError open_file(const char* path, Access access, Handle& file) override {
        if (armed && std::strstr(path, ".mix") != nullptr) return kErrorTooManyOpenFiles;
        return DelegatingPlatform::open_file(path, access, file);
    }
};

// Refuses the patch run's read-write mapping of the track it builds (the edition's draft).
class HackableHeld : public DelegatingPlatform {
public:
    // The draft is held by the run and lent to the programs: the first read-write mapping of
    // it, the patch run's, is what another holder would refuse.
    WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                            Handle& mapping) override {
        if (access == Access::ReadWrite && !m_refused) {
            m_refused = true;
            return kErrorSharingViolation;
        }
        return DelegatingPlatform::create_mapping(file, access, max_size, mapping);
    }

private:
    bool m_refused = false;
};

using EditionStops = EditionTest;

// The edition is built aside, so a held old edition (an emulator has it open) stops only the
// last rename: the new edition stays under the draft's name, and the run says so.
TEST_F(EditionStops, AHeldOldEditionIsKeptAndTheNewOneStaysUnderTheDraftName) {
    const std::uint64_t before = file_hash(suite->standin.paths.hackable);
    RunResult run{};
    {
        ScopedCurrentDir cwd(suite->standin.paths.work);
        const HeldFile held(kHackableTrackPath);
        ASSERT_EQ(held.code, kErrorSuccess);
        run = run_main(edition_main, {"talv-edition"});
    }
    EXPECT_EQ(run.exit_code, 5);
    const std::filesystem::path draft = suite->standin.paths.root / "english-cd/talvoren02.iso.draft";
    char said[600];
    std::snprintf(said, sizeof said,
                  "\nUnable to give the new edition the name \"../english-cd/talvoren02.iso\" "
                  "(%s5: access denied): the old edition there cannot be replaced (an "
                  "emulator may have it open, or it is not a file).\n"
                  "English edition built, but only as \"../english-cd/talvoren02.iso.draft\" "
                  "(377487360 bytes, CRC32 %08x): close the program that holds the old one and "
                  "run again, or rename it yourself.\n",
                  kErrorWord.c_str(), file_crc32(draft));
    EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), std::strlen(said))),
              said)
        << run.output;
    EXPECT_EQ(file_hash(suite->standin.paths.hackable), before);
    EXPECT_EQ(file_hash(draft), suite->by_hand({}, {}).hash);
    std::filesystem::remove(draft);
}

// Run inside english-cd/, the tracks are found but no input file is: one refusal, no list of
// missing files.
TEST_F(EditionStops, ARunInsideTheTracksFolderIsToldWhereToRun) {
    const std::filesystem::path cd = suite->standin.paths.root / "english-cd";
    RunResult run{};
    {
        ScopedCurrentDir cwd(cd);
        run = run_main(edition_main, {"talv-edition"});
    }
    std::filesystem::remove(cd / "edition.log");
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.output.find("Unavble to open"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Step 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("talv-edition was run inside english-cd/, the folder of the tracks: "
                              "it runs in the work folder beside english-cd/, which holds text/, "
                              "bitmaps/, patches/ and subtitles/. Go there and run it again.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(last_line(run.output),
              "English edition NOT built: step 1 (the original track) stopped: it was run inside "
              "english-cd/, not in the work folder beside it.\n");
}

struct StopCase {
    const char* name;
    std::unique_ptr<DelegatingPlatform> (*make)();
    int exit_code;
    const char* final_line;  // kErrorWord and code_words follow
    const char* code_words;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const StopCase aStopCases[] = {
    {"PatchRun", []() -> std::unique_ptr<DelegatingPlatform> { return std::make_unique<HackableHeld>(); }, 32,
     "English edition NOT built: step 4 (the patch run) stopped: talv-patch stopped with ",
     "32: a track is in use by another program.\n"},
    {"Remix", []() -> std::unique_ptr<DelegatingPlatform> { return std::make_unique<RemixMappingFails>(); }, 112,
     "English edition NOT built: step 4 (the remix) stopped: talv-mix stopped with ",
     "112: the disk is full.\n"},
};
// clang-format on

class EditionStep4Stops : public EditionTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EditionStep4Stops, WithTheProgramsCodeAndItsMeaning) {
    const StopCase& c = GetParam();
    const std::unique_ptr<DelegatingPlatform> faulty(c.make());
    RunResult run{};
    {
        PlatformOverride use(*faulty);
        run = suite->run_edition({});
    }
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(last_line(run.output), c.final_line + kErrorWord + c.code_words) << run.output;
    EXPECT_EQ(log_as_printed(suite->log_path()), run.output);
}

// The program's own message stays as it is; the step's line adds what its code means.
TEST_F(EditionStops, AProgramsCodeGetsItsWordsAfterItsMessage) {
    TooManyOpenFiles faulty;
    EditionHooks hooks;
    hooks.at_step = [&faulty](int step) { faulty.armed = step >= 4; };
    RunResult run{};
    {
        PlatformOverride use(faulty);
        ScopedCurrentDir cwd(suite->standin.paths.work);
        run = run_main([&hooks](int argc, const char* const* argv) {
            return edition_main_hooked(argc, argv, hooks);
        }, {"talv-edition"});
    }
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_NE(run.output.find("Unable to open video file for reading!"), std::string::npos)
        << run.output;
    EXPECT_EQ(last_line(run.output),
              "English edition NOT built: step 4 (the remix) stopped: talv-mix stopped with " +
                  error_words(kErrorTooManyOpenFiles) + ".\n")
        << run.output;
    EXPECT_NE(error_words(kErrorTooManyOpenFiles).find("error 4: too many files are open"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Step4, EditionStep4Stops, ::testing::ValuesIn(aStopCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

#if !defined(_WIN32)
// A real small disk: a file size limit below the original's size, in a child process.
using EditionStopsPosix = EditionTest;

TEST_F(EditionStopsPosix, ADiskTooSmallForTheCopySaysSoAndStopsWithItsCode) {
    const std::filesystem::path output = suite->standin.paths.root / "child-output.txt";
    const ChildExit end = in_child(
        [&] {
            const RunResult result = suite->run_edition({});
            write_file(output, result.output);
            return result.exit_code;
        },
        0x1000000);
    ASSERT_TRUE(end.exited) << "signal " << end.status;
    EXPECT_EQ(end.status, 112);
    const std::string printed = text_of(output);
    EXPECT_EQ(last_line(printed),
              "English edition NOT built: step 3 (a fresh hackable track) stopped: the hackable "
              "track \"../english-cd/talvoren02.iso.draft\" could not be written (" +
                  kErrorWord + "112: the disk is full).\n")
        << printed;
}
#endif

}  // namespace
}  // namespace talv::test
