// Step 1 refuses an original that is not the 2048-byte-sector data track, before a byte of
// either track is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "edition/command_line.h"
#include "edition/run/track_crc.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

// Puts an unfit original, or none at all, into a temporary folder tree, runs edition_main there
// and checks how step 1 refuses it. The fixture builds the folders and an older hackable track;
// each test then sets up its own original, runs the program, and compares the exit code and
// printed text with what it expects. The hackable track's old bytes must survive every refusal.
// The last test stands apart and checks crc32_of on known input.
constexpr std::uint64_t kTrack = 0x15C46000;

// Bytes written over the zeros of the sparse original, starting at offset at.
struct Planted {
    std::uint64_t at;
    std::vector<std::uint8_t> bytes;
};

struct RefusedCase {
    const char* name;
    std::uint64_t size;  // of a sparse original holding only the planted bytes
    // Each entry must end within size, since a write past it would lengthen the file.
    // DataPastTheTrack plants its byte at kTrack + 100, which is the 0x15c46064 its message names.
    std::vector<Planted> planted;
    int exit_code;
    // Ends with its own newline, because the test adds another to leave a blank line before the
    // final line.
    const char* message;  // between the step line and the final line
    // Goes into the final line after "stopped: ", without a full stop, which the test adds.
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase; without it a failure would dump the struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The 12 bytes that open a raw CD sector. RawSectors plants them at 0 and 2352, the starts of two
// sectors in a row.
const std::vector<std::uint8_t> aSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// clang-format off
const RefusedCase aRefusedCases[] = {
    {"RawSectors", 2352 * 40, {{0, aSync}, {2352, aSync}}, -1,
     "The original track \"../english-cd/talvoren02.iso.original\" is a raw CD track: 40 sectors "
     "of 2352 bytes.\nThe kit needs the 2048 bytes of user data of each sector: save the data "
     "track again as an ISO image of 2048-byte sectors (the guide shows how with the usual "
     "tools).\n",
     "the original track has raw 2352-byte sectors, not 2048-byte ones"},
    // A raw-sized file without the sync pattern is just the wrong size.
    {"RawSizeNoSync", 2352 * 40, {{0, {0x01}}}, -1,
     "The original track \"../english-cd/talvoren02.iso.original\" is 94080 bytes long; it must "
     "be 365191168 bytes (0x15c46000).\n",
     "the original track has the wrong size"},
    {"OneSectorShort", kTrack - 2048, {}, -1,
     "The original track \"../english-cd/talvoren02.iso.original\" is 365189120 bytes long; it "
     "must be 365191168 bytes (0x15c46000).\n",
     "the original track has the wrong size"},
    {"Empty", 0, {}, -1,
     "The original track \"../english-cd/talvoren02.iso.original\" is 0 bytes long; it must be "
     "365191168 bytes (0x15c46000).\n",
     "the original track has the wrong size"},
    // Told what it is, not the size to cut it to: none of its places hold the original's.
    {"DataPastTheTrack", kTrack + 4096, {{kTrack + 100, {0x01}}}, -1,
     "The original track holds data past 0x15c46000 (at 0x15c46064).\n"
     "The original track \"../english-cd/talvoren02.iso.original\" is 365195264 bytes long; the "
     "game's data track is 365191168 bytes (0x15c46000), and a dump of it holds nothing but "
     "zeros past that.\n"
     "Neither patched nor remixed: it is most likely another release of the game (or a damaged "
     "dump), which the kit was not made for. Dump the data track of the release the kit was made "
     "for again, put it here, and compare its CRC32 with the one players of your edition are "
     "given.\n",
     "the original track is another release of the game, or a damaged dump"},
};
// clang-format on

class OriginalRefused : public ::testing::TestWithParam<RefusedCase> {
protected:
    // Must stay the first member: the paths below are initialised from it in declaration order.
    TempDir root;
    std::filesystem::path cd = root.path() / "english-cd";
    std::filesystem::path work = root.path() / "work";
    std::filesystem::path original = cd / "talvoren02.iso.original";
    std::filesystem::path hackable = cd / "talvoren02.iso";
    // Known contents, so that truncating or rewriting the hackable track shows up.
    const std::vector<std::uint8_t> hackable_bytes = {'o', 'l', 'd'};

    // Leaves the original out, as the tests for a missing one and for a folder in its place need
    // that path free.
    void SetUp() override {
        std::filesystem::create_directories(cd);
        std::filesystem::create_directories(work);
        write_file(hackable, hackable_bytes);
    }

    std::string text_of_log() const { return log_as_printed(work / "edition.log"); }

    // Runs from the work folder because the program looks for the track by the relative path
    // ../english-cd.
    RunResult run_edition() const {
        ScopedCurrentDir cwd(work);
        return run_main(edition_main, {"talv-edition"});
    }
};

TEST_P(OriginalRefused, WithItsMessageAndNothingWritten) {
    const RefusedCase& c = GetParam();
    // resize_file needs an existing file; growing this empty one fills it with zeros up to the
    // case's size.
    write_file(original, std::vector<std::uint8_t>{});
    std::filesystem::resize_file(original, c.size);
    {
        // Opening for both reading and writing keeps the contents, where out alone would empty the
        // file. The stream closes with this block, so the planted bytes are on disk before the
        // hash is taken.
        std::fstream out(original, std::ios::in | std::ios::out | std::ios::binary);
        for (const Planted& p : c.planted) {
            out.seekp(static_cast<std::streamoff>(p.at));
            out.write(reinterpret_cast<const char*>(p.bytes.data()),
                      static_cast<std::streamsize>(p.bytes.size()));
        }
    }
    const std::uint64_t original_hash = file_hash(original);

    const RunResult run = run_edition();
    EXPECT_EQ(run.exit_code, c.exit_code);
    // Compares the whole output, so one extra or missing line fails the case.
    EXPECT_EQ(run.output, std::string("Talvoren English Edition v1.1.0\n\n"
                                      "Step 1: the original track.\n") +
                              c.message +
                              "\nEnglish edition NOT built: step 1 (the original track) "
                              "stopped: " + c.why + ".\n");
    EXPECT_EQ(file_hash(original), original_hash);
    EXPECT_EQ(std::filesystem::file_size(original), c.size);
    EXPECT_EQ(read_file(hackable), hackable_bytes);
    EXPECT_EQ(text_of_log(), run.output);
}

// The case name becomes the end of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Original, OriginalRefused, ::testing::ValuesIn(aRefusedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Run in the work folder with the track missing, or in the folder above it: the message names
// the path looked for, the folder the run was in, and where to run.
TEST_F(OriginalRefused, AMissingOriginalOrAWrongFolderNamesThePathAndTheFolder) {
    struct Missing {
        std::filesystem::path folder;
        // Expected as the exit code, and repeated as the number that opens words.
        int code;
        const char* words;
    };
    // From work, ../english-cd exists and just the file is missing. From root, the same path
    // points beside the temporary folder, where there is no english-cd, so the folder itself is
    // missing.
    const Missing aMissing[] = {
        {work, 2, "2: a file is missing"},
        {root.path(), 3, "3: a folder is missing"},
    };
    for (const Missing& m : aMissing) {
        // Declared outside the block so that the result outlives the change of current folder.
        RunResult run;
        {
            ScopedCurrentDir cwd(m.folder);
            run = run_main(edition_main, {"talv-edition"});
        }
        const std::string words = kErrorWord + m.words;
        EXPECT_EQ(run.exit_code, m.code);
        // The folder is expected in canonical form, with symbolic links resolved, since a
        // temporary path may pass through one.
        EXPECT_EQ(run.output,
                  "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n"
                  "The original track \"../english-cd/talvoren02.iso.original\" is not there (" +
                      words + "), looked for from the folder \"" +
                      std::filesystem::canonical(m.folder).string() +
                      "\".\nRun talv-edition in the work folder, beside english-cd/, which holds "
                      "talvoren02.iso.original.\n"
                      "\nEnglish edition NOT built: step 1 (the original track) stopped: the "
                      "original track cannot be read (" + words + ").\n");
        EXPECT_EQ(read_file(hackable), hackable_bytes);
        // A failed look for the track must not create it, as opening it for writing could.
        EXPECT_FALSE(std::filesystem::exists(original));
    }
}

// The path exists but cannot be read as a file, which must give a different error from a missing
// one.
TEST_F(OriginalRefused, AFolderInPlaceOfTheOriginalIsAccessDenied) {
    std::filesystem::create_directory(original);
    const RunResult run = run_edition();
    EXPECT_EQ(run.exit_code, 5);
    // Looks for the end of the final line alone; the text before it is not pinned here, and the
    // full output is shown on failure.
    EXPECT_NE(run.output.find("stopped: the original track cannot be read (" + kErrorWord +
                              "5: access denied).\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(read_file(hackable), hackable_bytes);
}

// The check value every CRC-32 (the zlib one) gives for these nine digits.
TEST(TrackCrc, GivesTheStandardCheckValue) {
    const std::string digits = "123456789";
    EXPECT_EQ(crc32_of({reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()}),
              0xCBF43926u);
    // With no input, the starting value 0xFFFFFFFF meets the final inversion unchanged, which
    // gives 0.
    EXPECT_EQ(crc32_of({}), 0u);
}

}  // namespace
}  // namespace talv::test
