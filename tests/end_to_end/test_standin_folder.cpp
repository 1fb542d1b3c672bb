// talv-standin builds only into a missing or empty folder unless given --force, and with it
// rewrites its own files and keeps every other.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/standin/command_line.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

// Runs the command-line tool through its main function and compares its exit code and whole output
// with the texts spelled out here, and the folder with a snapshot. A snapshot maps relative paths
// to contents, so one equality catches added, removed and changed entries alike. Where nothing may
// be touched, snapshots carry the write times of large files; where separate builds are compared,
// the times are left out because they differ from run to run. Output is matched byte for byte, so
// new wording in the tool needs the same change here.
const std::string kUsage =
    "Use: talv-standin [--force] [--disc] [--disc-layout tracks|single|iso] [--disc-mode 1|2] "
    "<folder>\n"
    "  --force        build over a folder that is not empty: the stand-in's own files are "
    "rewritten, all others kept\n"
    "  --disc         also write <folder>/dump/, the stand-in as a player's BIN/CUE dump of the "
    "whole disc\n"
    "  --disc-layout  tracks: one BIN a track (the default); single: one BIN; iso: the data "
    "track\n"
    "                 as its 2048-byte sectors beside the audio BINs (implies --disc)\n"
    "  --disc-mode    the data track's sectors: 1 MODE1 (the default), 2 MODE2 form 1 (implies "
    "--disc)\n";

// The program's name goes in front as argv[0], so args holds just what a user would type after it,
// and an empty args runs the tool with no arguments.
test::RunResult run_standin(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"talv-standin"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_main(standin::standin_main, argv);
}

std::string built_message(const fs::path& root) {
    return "Stand-in disc built in " + root.string() + "\nWorking folder: " +
           (root / "work").string() + "\n";
}

std::string refused_message(const fs::path& root) {
    return "talv-standin: " + root.string() +
           " is not empty; nothing was changed (--force builds the stand-in over it)\n";
}

// Every entry under a folder: a folder as "", a file as its bytes, but a track (hundreds of
// megabytes) as its size and, unless left out, its last write time, which any rewrite changes.
std::map<std::string, std::string> snapshot(const fs::path& root, bool track_times = true) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Indexing inserts an empty string before the entry's kind is known, which is how a folder
        // comes to be recorded as "". generic_string gives forward slashes on every platform, so a
        // literal key such as "work/notes.txt" matches.
        std::string& seen = entries[fs::relative(entry.path(), root).generic_string()];
        if (!entry.is_regular_file()) continue;
        // A file of exactly 1,048,576 bytes is still read whole; one byte more and it is recorded
        // by size.
        if (entry.file_size() <= (1u << 20)) {
            const std::vector<std::uint8_t> bytes = test::read_file(entry.path());
            seen.assign(bytes.begin(), bytes.end());
        } else {
            seen = "size " + std::to_string(entry.file_size());
            if (track_times) seen += " written " + std::to_string(entry.last_write_time().time_since_epoch().count());
        }
    }
    return entries;
}

TEST(StandinFolder, AFolderWithAFileIsRefusedAndLeftAsItWas) {
    test::TempDir dir;
    test::write_file(dir.path() / "my-translation.txt", std::string("keep me\n"));
    const auto before = snapshot(dir.path());

    const test::RunResult result = run_standin({dir.path().string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, refused_message(dir.path()));
    EXPECT_EQ(snapshot(dir.path()), before);
    // Shows that the comparison above was not between two empty maps.
    EXPECT_EQ(before.size(), 1u);
}

TEST(StandinFolder, ForceRebuildsAnEditedStandinAndKeepsOtherFiles) {
    test::TempDir fresh;  // empty: built without --force
    const test::RunResult first = run_standin({fresh.path().string()});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_EQ(first.output, built_message(fresh.path()));
    const auto built = snapshot(fresh.path(), false);
    const fs::path fresh_hackable = fresh.path() / "english-cd" / "talvoren02.iso";

    test::TempDir dir;
    const fs::path root = dir.path() / "disc";  // missing: created
    const fs::path hackable = root / "english-cd" / "talvoren02.iso";
    ASSERT_EQ(run_standin({root.string()}).exit_code, 0);
    // Two builds into different folders must agree before any edit, so that later differences can
    // come only from the edits or the forced run.
    ASSERT_EQ(snapshot(root, false), built);
    // A translator's edits: a script, bytes of the hackable track, a file of their own.
    test::write_file(root / "work" / "text" / "credits.txt", std::string("\xEF\xBB\xBF{Mine}\n"));
    {
        // Opening with both in and out keeps the existing bytes, where out alone would empty the
        // file. The enclosing block closes the stream, so the edit is on disk before it is read
        // back.
        std::fstream track(hackable, std::ios::binary | std::ios::in | std::ios::out);
        track.seekp(0x8000);
        track.write("edited", 6);
        ASSERT_TRUE(track.good());
    }
    // The overwrite leaves the track's size as it was, and a snapshot without times would not show
    // it, so these six bytes are compared directly. They must differ now, or the same comparison
    // after the forced run would prove nothing.
    ASSERT_NE(test::read_file_range(hackable, 0x8000, 6), test::read_file_range(fresh_hackable, 0x8000, 6));
    test::write_file(root / "work" / "notes.txt", std::string("my notes\n"));
    // Taken with write times, so a refused run that rewrote a track with identical bytes would
    // still be noticed.
    const auto edited = snapshot(root);

    const test::RunResult refused = run_standin({root.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.output, refused_message(root));
    EXPECT_EQ(snapshot(root), edited);

    const test::RunResult forced = run_standin({"--force", root.string()});
    EXPECT_EQ(forced.exit_code, 0);
    EXPECT_EQ(forced.output, built_message(root));
    // Starting from the unedited build means the changed credits.txt must be undone, while the
    // notes file is the single addition allowed to survive.
    auto expected = built;
    expected["work/notes.txt"] = "my notes\n";
    EXPECT_EQ(snapshot(root, false), expected);
    EXPECT_EQ(test::read_file_range(hackable, 0x8000, 6), test::read_file_range(fresh_hackable, 0x8000, 6));
}

TEST(StandinFolder, CommandLineMistakesChangeNothing) {
    test::TempDir dir;
    const fs::path file = dir.path() / "a-file";
    test::write_file(file, std::string("not a folder\n"));
    const std::string missing = (dir.path() / "missing").string();
    // In the table, exit code 2 goes with the usage text, for arguments that do not form a valid
    // command; 1 goes with a message naming the path, for a valid command whose path is a file.
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string output;
    };
    // clang-format off
    const Case aCases[] = {
        {{},                           2, kUsage},
        {{"--force"},                  2, kUsage},
        {{"--fast", missing},          2, kUsage},
        {{"-f", missing},              2, kUsage},
        {{missing, missing + "2"},     2, kUsage},
        {{file.string()},              1, "talv-standin: " + file.string() + " is not a folder; nothing was changed\n"},
        {{"--force", file.string()},   1, "talv-standin: " + file.string() + " is not a folder; nothing was changed\n"},
    };
    // clang-format on
    const auto before = snapshot(dir.path());
    for (const Case& c : aCases) {
        const test::RunResult result = run_standin(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << testing::PrintToString(c.args);
        EXPECT_EQ(result.output, c.output) << testing::PrintToString(c.args);
        // The missing path lies inside this folder, so creating it by mistake would add an entry
        // and fail here too.
        EXPECT_EQ(snapshot(dir.path()), before) << testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace talv
