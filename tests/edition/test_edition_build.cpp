// A build by talv-edition gives the track that copying the original by hand and running
// talv-patch then talv-mix gives, whatever the hackable track held before.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/edition/edition_fixture.h"

namespace talv::test {
namespace {

// 0x16800000 is 377487360 bytes, the figure spelled out in the closing message the build test
// expects, so the two must change together.
constexpr std::uint64_t kEditionSize = 0x16800000;  // the remix grows the track to 360 MB
// 0x15C46000 is 365191168 bytes, or 178316 sectors of 2048. The expected messages repeat the
// decimal figure as text.
constexpr std::uint64_t kOriginalSize = 0x15C46000;

// Does nothing, so the run meets whatever track is already there.
void leave_hackable(EditionSuite&) {}

void remove_hackable(EditionSuite& s) { std::filesystem::remove(s.standin.paths.hackable); }

// The file exists but has no bytes, which is a different start from a missing file.
void empty_hackable(EditionSuite& s) {
    write_file(s.standin.paths.hackable, std::vector<std::uint8_t>{});
}

void cut_hackable(EditionSuite& s) {
    // The first 1 MB has the right bytes, so only the length gives the cut track away.
    write_file(s.standin.paths.hackable, read_file_range(s.standin.paths.original, 0, 0x100000));
}

// Junk over the places both programs write, and longer than an edition.
void junk_hackable(EditionSuite& s) {
    const std::vector<std::uint8_t> junk(0x400000, 0xA5);
    write_file(s.standin.paths.hackable, junk);
    // Growing the file fills the new part with zeros, so past the first 4 MB there is no junk
    // until the loop below stamps some in. The length ends 1 MB beyond an edition, so a build that
    // only wrote over the old file would leave it too long.
    std::filesystem::resize_file(s.standin.paths.hackable, kEditionSize + 0x100000);
    // Opening for both in and out keeps the content; out alone would truncate the file to nothing.
    std::fstream track(s.standin.paths.hackable, std::ios::in | std::ios::out | std::ios::binary);
    // Each stamp is 4096 bytes. The one at kOriginalSize starts just where a copy of the original
    // ends, and the last one ends exactly at the edition's final byte.
    for (const std::uint64_t at : {std::uint64_t{0x129000}, std::uint64_t{0x8000000},
                                   kOriginalSize, kEditionSize - 0x1000}) {
        track.seekp(static_cast<std::streamoff>(at));
        track.write(reinterpret_cast<const char*>(junk.data()), 0x1000);
    }
}

// An earlier edition built from a longer credits file.
void leftover_from_longer_inputs(EditionSuite& s) {
    const std::filesystem::path credits = s.standin.paths.work / "text" / "credits.txt";
    const std::vector<std::uint8_t> kept = read_file(credits);
    std::string longer(kept.begin(), kept.end());
    for (int i = 0; i < 20; ++i) {
        longer += "{A longer line of thanks, number " + std::to_string(i) + "}\n";
    }
    write_file(credits, longer);
    const RunResult earlier = s.run_edition({});
    // The credits go back before anything is asserted, because a failed ASSERT returns at once and
    // would leave the longer text for later runs.
    write_file(credits, kept);
    ASSERT_EQ(earlier.exit_code, 0) << earlier.output;
    // Guards the premise: if the longer credits gave the same track, a stale leftover could not be
    // told from a fresh build.
    ASSERT_NE(file_hash(s.standin.paths.hackable), s.by_hand({}, {}).hash)
        << "the longer credits must leave another track";
}

// One command line for talv-edition and the same choices split between the two programs run by
// hand. Words that a later one overrides may differ: "-m2 ... -m0" for the edition is just "-m0"
// in mix_args.
struct BuildCase {
    const char* name;
    std::vector<std::string> edition_args;
    std::vector<std::string> patch_args;  // the same words, as talv-patch takes them
    std::vector<std::string> mix_args;    // and as talv-mix takes them
    // Puts the hackable track into its starting state just before the run under test.
    void (*prepare)(EditionSuite&);
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const BuildCase aBuildCases[] = {
    {"Default",              {},                               {},                           {},      leave_hackable},
    {"Options",              {"-alt1", "-WPN3", "-t1234", "-m0"}, {"-alt1", "-WPN3", "-t1234"}, {"-m0"}, leave_hackable},
    {"LaterOptionsWin",      {"-m2", "-alt4", "-m0", "-alt1", "-wpn3", "-t1234"},
                             {"-alt4", "-alt1", "-wpn3", "-t1234"},                         {"-m0"}, leave_hackable},
    {"SecondMix",            {"-m2", "-alt1"},                 {"-alt1"},                    {"-m2"}, leave_hackable},
    {"NoHackableTrack",      {},                               {},                           {},      remove_hackable},
    {"EmptyHackableTrack",   {},                               {},                           {},      empty_hackable},
    {"CutHackableTrack",     {},                               {},                           {},      cut_hackable},
    {"JunkHackableTrack",    {},                               {},                           {},      junk_hackable},
    {"LeftFromLongerInputs", {},                               {},                           {},      leftover_from_longer_inputs},
};
// clang-format on

class EditionBuild : public EditionTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(EditionBuild, GivesTheByHandTrackAndPrintsBothPrograms) {
    const BuildCase& c = GetParam();
    const ByHand& expected = suite->by_hand(c.patch_args, c.mix_args);
    c.prepare(*suite);
    // An ASSERT that fails inside prepare leaves only that function, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;

    const RunResult run = suite->run_edition(c.edition_args);
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const std::filesystem::path& hackable = suite->standin.paths.hackable;
    // The size is checked apart from the hash so that a failure shows whether the length is wrong
    // or just the content.
    EXPECT_EQ(std::filesystem::file_size(hackable), kEditionSize);
    EXPECT_EQ(file_hash(hackable), expected.hash);
    EXPECT_EQ(file_hash(suite->standin.paths.original), suite->standin.original_hash);

    char head[160];
    // snprintf cuts whatever does not fit, so a longer opening text needs a larger buffer. %08x
    // keeps the leading zeros of the CRC.
    std::snprintf(head, sizeof head,
                  "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n"
                  "Original track: 365191168 bytes, CRC32 %08x.\n\nStep 2: every input file.\n",
                  file_crc32(suite->standin.paths.original));
    char last[160];
    std::snprintf(last, sizeof last,
                  "\nEnglish edition built: ../english-cd/talvoren02.iso (377487360 bytes, "
                  "CRC32 %08x).\n",
                  file_crc32(hackable));
    // Both programs' by-hand output must appear word for word, patch first, with nothing between
    // them or before the closing message.
    const std::string tail =
        "\nStep 3: a fresh hackable track.\n"
        "Copied \"../english-cd/talvoren02.iso.original\" to "
        "\"../english-cd/talvoren02.iso.draft\".\n"
        "\nStep 4: the patch run, then the remix.\n\n" +
        expected.patch_output + expected.mix_output + last;
    // Without this check a short output would make the unsigned subtraction below wrap and substr
    // throw. It also keeps head and tail from overlapping; what lies between them, the rest of
    // step 2, is not compared.
    ASSERT_GE(run.output.size(), std::string(head).size() + tail.size());
    EXPECT_EQ(run.output.substr(0, std::string(head).size()), head);
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
    EXPECT_EQ(log_as_printed(suite->log_path()), run.output);
}

// The case names become part of the test names, so they must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Hackable, EditionBuild, ::testing::ValuesIn(aBuildCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

using EditionRuns = EditionTest;

TEST_F(EditionRuns, AZeroPostgapIsAcceptedWithANote) {
    // Taken while the original still has its own length, so the expected track owes nothing to the
    // added sectors.
    const ByHand& expected = suite->by_hand({}, {});
    const std::filesystem::path& original = suite->standin.paths.original;
    // resize_file fills the added 150 * 2048 = 307200 bytes with zeros, giving the 365498368 bytes
    // named in the note. At 75 sectors a second that is two seconds.
    std::filesystem::resize_file(original, kOriginalSize + 150 * 2048);  // two seconds of sectors
    const RunResult run = suite->run_edition({});
    // Restored before the assertions, so a failure cannot leave the original too long.
    std::filesystem::resize_file(original, kOriginalSize);

    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Step 1: the original track.\n"
                              "Note: the original track is 365498368 bytes long; the 307200 bytes "
                              "past 0x15c46000 are all zero (a postgap some rippers keep), so it "
                              "is accepted.\nOriginal track: 365191168 bytes, CRC32 "),
              std::string::npos)
        << run.output;
    EXPECT_EQ(file_hash(suite->standin.paths.hackable), expected.hash);
}

TEST_F(EditionRuns, CheckOnlyWritesNoTrack) {
    // Comparing hashes from before and after works whatever track is there; it need not be a
    // finished edition.
    const std::uint64_t before = file_hash(suite->standin.paths.hackable);
    const RunResult run = suite->run_edition({"-CHECK", "-m2"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Step 3 is where the fresh track is copied, so its absence shows that the run stopped after
    // checking the inputs.
    EXPECT_EQ(run.output.find("Step 3"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("English edition"), std::string::npos) << run.output;
    EXPECT_EQ(file_hash(suite->standin.paths.hackable), before);
    EXPECT_EQ(file_hash(suite->standin.paths.original), suite->standin.original_hash);
}

TEST_F(EditionRuns, ALogThatCannotBeCreatedIsNotedAndTheBuildGoesOn) {
    std::filesystem::remove(suite->log_path());
    // A folder in the log's place makes creating the file fail. Any old log has to go first, since
    // a folder cannot be made over a file.
    std::filesystem::create_directory(suite->log_path());
    const RunResult run = suite->run_edition({});
    std::filesystem::remove(suite->log_path());
    // The build succeeds, yet the exit code is the log's error, 5, so a caller must not read it as
    // a missing track.
    EXPECT_EQ(run.exit_code, 5) << run.output;
    // rfind with position 0 can match only at the start, so the note must come right after the
    // banner and before step 1.
    EXPECT_EQ(run.output.rfind("Talvoren English Edition v1.1.0\n\n"
                               "Note: \"edition.log\" cannot be written (" + kErrorWord +
                                   "5: access denied); the run goes on without it.\n\nStep 1: ",
                               0),
              0u)
        << run.output;
    // A folder is no earlier run's log.
    const std::string end = "English edition built: ../english-cd/talvoren02.iso";
    // The position found here is used below; if it were npos, substr would throw instead of giving
    // a readable failure.
    ASSERT_NE(run.output.find(end), std::string::npos) << run.output;
    // Compares everything from the blank line after the success message to the end, so nothing may
    // follow the advice to read the console.
    EXPECT_EQ(run.output.substr(run.output.find("\n\n", run.output.find(end))),
              "\n\nThe log \"edition.log\" could not be made (" + kErrorWord +
                  "5: access denied), so read this console instead.\n")
        << run.output;
    EXPECT_EQ(file_hash(suite->standin.paths.hackable), suite->by_hand({}, {}).hash);
}

}  // namespace
}  // namespace talv::test
