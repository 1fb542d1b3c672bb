// talv-edition with CHDs: a .chd given to -disc is taken apart by chdman into a draft folder
// that goes with the run, and read as any dump; -chd also writes the English disc as a CHD,
// proved before the disc's folder takes its name. Without chdman both are refused before
// anything is written; -chd wants -disc, and is no option of a check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disc/cue_file.h"
#include "disc/dump_tracks.h"
#include "edition/dump/chd_dump.h"
#include "dump_fixture.h"
#include "tests/edition_check/path_scope.h"
#include "tests/support/outside_tool.h"
#include "tools/standin/dump_writer.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
// chdman can be run here, found as the kit finds it (the tests that run it are POSIX ones).
bool have_chdman() { return tool_missing("chdman").empty() && chdman_on_path(); }

#define SKIP_WITHOUT_CHDMAN() \
    if (!have_chdman()) GTEST_SKIP() << "chdman is not on the PATH (apt-get install mame-tools)"
#endif

// Every name under folder with its size and time: what "left as it was" compares.
class ChdRun : public DumpTest {
protected:
    fs::path extraction() const { return english_cd() / "disc-from-chd.draft"; }

    // The stand-in's dump, one BIN a track; with the original moved away when asked, so the
    // run takes it from the dump as a player's does (put back at the end).
    fs::path make_dump(standin::DumpOptions options, bool move_original) {
        const fs::path cue = write_dump(options);
        if (move_original) move_original_away();
        return cue;
    }
#if !defined(_WIN32)
    // The dump as a CHD beside it, by chdman as a player makes one; the suffix in capitals.
    fs::path make_chd(const fs::path& cue) {
        const ToolRun made = run_tool(dump_folder(), "chdman createcd -i \"" +
                                                         cue.filename().string() +
                                                         "\" -o stand-in.CHD");
        EXPECT_EQ(made.exit_code, 0) << made.output;
        return dump_folder() / "stand-in.CHD";
    }
#endif
};

#if !defined(_WIN32)
TEST_F(ChdRun, AChdDumpBuildsTheEnglishDiscAndLeavesNoExtraction) {
    SKIP_WITHOUT_CHDMAN();
    const fs::path chd =
        make_chd(make_dump({standin::DumpLayout::Tracks, SectorMode::Mode1}, true));
    fs::remove(dump_folder() / "Talvoren (Stand-in).cue");  // the CHD alone is the dump now
    const RunResult run = suite->run_edition({"-disc", "../dump/" + chd.filename().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    expect_lines(run.output,
                 {"The dump is taken out of the CHD \"../dump/stand-in.CHD\" by chdman, into "
                  "\"../english-cd/disc-from-chd.draft/\" (removed at the end of the run):\n",
                  "Dump \"../english-cd/disc-from-chd.draft/stand-in.cue\": 3 tracks; track 02 "
                  "holds the data (MODE1/2352).\n",
                  "Wrote \"../english-cd/talvoren02.iso.original\" from the dump's data track",
                  "\nEnglish edition built: ",
                  "English disc built: ../english-cd/english-disc/talvoren-english.cue (3 "
                  "tracks, "});
    EXPECT_EQ(file_hash(paths().original), file_hash(kept_original()));
    // Laid out as chdman's BIN/CUE is: one BIN.
    EXPECT_TRUE(fs::exists(english_disc() / "talvoren-english.bin"));
    EXPECT_FALSE(fs::exists(english_disc() / "talvoren-english.chd"));
    EXPECT_FALSE(fs::exists(extraction()));
    EXPECT_FALSE(fs::exists(english_cd() / "english-disc.draft"));
}

// The English disc's tracks as the kit's reader lays them out.
DumpTracks read_tracks(const fs::path& cue) {
    const CueParse parsed = read_cue_sheet(cue.string());
    if (!parsed.sheet) throw std::runtime_error(parsed.error.message());
    DumpReading laid = read_dump_tracks(*parsed.sheet, cue.string());
    if (!laid.dump) throw std::runtime_error(laid.error.message());
    return *laid.dump;
}

std::vector<char> track_bytes(const DumpTracks& disc, const DumpTrack& track) {
    std::ifstream in(disc.files[track.file].path, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(track.track_file.length));
    in.seekg(static_cast<std::streamoff>(track.track_file.offset));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(static_cast<std::size_t>(in.gcount()), bytes.size());
    return bytes;
}

// The mode word of every TRACK line, in order.
std::vector<std::string> track_modes(const std::string& sheet) {
    std::vector<std::string> modes;
    std::istringstream lines(sheet);
    for (std::string word; lines >> word;) {
        std::string number, mode;
        if (word == "TRACK" && lines >> number >> mode) modes.push_back(mode);
    }
    return modes;
}

struct ChdLayout {
    const char* name;
    standin::DumpOptions options;
};

class ChdOfTheDisc : public ChdRun, public ::testing::WithParamInterface<ChdLayout> {};

TEST_P(ChdOfTheDisc, IsVerifiedByChdmanAndGivesTheDiscsTracks) {
    SKIP_WITHOUT_CHDMAN();
    const fs::path cue = make_dump(GetParam().options, false);
    const RunResult run =
        suite->run_edition({"-disc", "../dump/" + cue.filename().string(), "-chd"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const fs::path chd = english_disc() / "talvoren-english.chd";
    ASSERT_TRUE(fs::exists(chd));
    expect_lines(run.output,
                 {"\nEnglish disc built: ../english-cd/english-disc/talvoren-english.cue (3 "
                  "tracks, ",
                  "\nIts CHD: ../english-cd/english-disc/talvoren-english.chd (" +
                      std::to_string(fs::file_size(chd)) +
                      " bytes), taken apart again by chdman and found the same.\n"});
    EXPECT_FALSE(fs::exists(english_cd() / "english-chd-proof.draft"));
    EXPECT_FALSE(fs::exists(english_cd() / "english-disc.draft"));

    const ToolRun verified = run_tool(english_disc(), "chdman verify -i talvoren-english.chd");
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
    const TempDir back;
    const ToolRun extracted = run_tool(back.path(), "chdman extractcd -i \"" + chd.string() +
                                                        "\" -o back.cue -ob back.bin");
    ASSERT_EQ(extracted.exit_code, 0) << extracted.output;
    // chdman's BIN is every track back to back, each in its own sector size: the disc's tracks
    // as a BIN a track gives them, one after the other.
    const DumpTracks disc = read_tracks(english_disc() / "talvoren-english.cue");
    const std::vector<std::string> modes = track_modes(text_of(back.path() / "back.cue"));
    ASSERT_EQ(modes.size(), disc.tracks.size());
    std::vector<char> tracks;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        EXPECT_EQ(modes[i], track_mode_text(disc.tracks[i].mode)) << "track " << i + 1;
        const std::vector<char> bytes = track_bytes(disc, disc.tracks[i]);
        tracks.insert(tracks.end(), bytes.begin(), bytes.end());
    }
    const std::vector<std::uint8_t> bin = read_file(back.path() / "back.bin");
    ASSERT_EQ(bin.size(), tracks.size());
    EXPECT_TRUE(std::equal(bin.begin(), bin.end(), tracks.begin(), [](std::uint8_t a, char b) {
        return a == static_cast<std::uint8_t>(b);
    }));
}

// clang-format off
const ChdLayout kChdLayouts[] = {
    {"TracksMode1", {standin::DumpLayout::Tracks, SectorMode::Mode1}},
    {"SingleMode2", {standin::DumpLayout::Single, SectorMode::Mode2}},
    {"IsoBesideAudio", {standin::DumpLayout::Iso, SectorMode::Mode1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, ChdOfTheDisc, ::testing::ValuesIn(kChdLayouts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
#endif

#if !defined(_WIN32)
// A chdman on the PATH that runs the real one, then spoils what it did as `spoil` says: the
// proof must tell, and the English disc must not take its folder's name.
struct SpoiledCase {
    const char* name;
    const char* spoil;  // shell lines run after the real chdman, with its arguments as $@
    const char* stopped;
};

class SpoiledChd : public ChdRun, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledChd, StopsTheDiscBeforeItTakesItsName) {
    SKIP_WITHOUT_CHDMAN();
    const ToolRun found = run_tool(paths().root, "command -v chdman");
    ASSERT_EQ(found.exit_code, 0) << found.output;
    const std::string real = found.output.substr(0, found.output.find('\n'));
    const TempDir tools;
    write_file(tools.path() / "chdman", "#!/bin/sh\n\"" + real + "\" \"$@\" || exit $?\n" +
                                            GetParam().spoil + "\n");
    fs::permissions(tools.path() / "chdman", fs::perms::owner_all);
    const fs::path cue = make_dump({standin::DumpLayout::Tracks, SectorMode::Mode1}, false);
    RunResult run;
    {
        const char* old = std::getenv("PATH");
        const PathScope path(tools.path().string() + ":" + (old != nullptr ? old : ""));
        run = suite->run_edition({"-disc", "../dump/" + cue.filename().string(), "-chd"});
    }
    EXPECT_NE(run.exit_code, 0) << run.output;
    expect_lines(run.output, {std::string("step 6 (the English disc) stopped: ") +
                                  GetParam().stopped,
                              "The unfinished English disc \"../english-cd/english-disc.draft\" "
                              "was removed.\n"});
    EXPECT_EQ(run.output.find("English disc built: "), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(english_disc()));
    EXPECT_FALSE(fs::exists(english_cd() / "english-disc.draft"));
    EXPECT_FALSE(fs::exists(english_cd() / "english-chd-proof.draft"));
}

// clang-format off
const SpoiledCase kSpoiledCases[] = {
    {"CreateFails", "[ \"$1\" = createcd ] && exit 3; exit 0",
     "chdman failed to make the English disc's CHD (exit code 3)."},
    // A byte of the data track's user data, 10 sectors past track 01's 300.
    {"ExtractChanges",
     "if [ \"$1\" = extractcd ]; then\n"
     "  bin=$7\n"  // extractcd -i CHD -o CUE -ob BIN
     "  printf Z | dd of=\"$bin\" bs=1 seek=$((310 * 2352 + 100)) conv=notrunc 2>/dev/null\n"
     "fi",
     "the English disc's CHD, taken apart again, is not the disc: its track 02 (MODE1/2352, "},
    // Ctrl-C at the console while chdman works: the run stops it and takes back the disc.
    {"CtrlC", "[ \"$1\" = createcd ] && kill -INT $PPID && exec sleep 20; exit 0",
     "Ctrl-C stopped it ("},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SpoiledChd, ::testing::ValuesIn(kSpoiledCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
#endif

// What a run with a PATH that has no chdman says, for each way of asking for it.
struct MissingCase {
    const char* name;
    std::vector<std::string> args;
    const char* cannot;
};

class WithoutChdman : public ChdRun, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(WithoutChdman, SaysSoAndWritesNothing) {
    fs::create_directories(dump_folder());
    // Never read: the run stops before it looks at its dump.
    std::ofstream(dump_folder() / "stand-in.chd") << "not read";
    std::ofstream(dump_folder() / "game.cue") << "not read";
    const Snapshot work = snapshot(paths().work), cd = snapshot(english_cd());
    const TempDir empty;
    RunResult run;
    {
        const PathScope path(empty.path().string());
        ASSERT_FALSE(chdman_on_path());
        run = suite->run_edition(GetParam().args);
    }
    EXPECT_EQ(run.exit_code, -1) << run.output;
    expect_lines(run.output,
                 {std::string("chdman is not on the PATH, so ") + GetParam().cannot + ".\n",
                  "Install it with \"apt-get install mame-tools\" on Debian, or on Windows put "
                  "chdman.exe from a MAME release\n",
                  "\nEnglish edition NOT built: chdman is not on the PATH; nothing was "
                  "written.\n"});
    EXPECT_EQ(snapshot(paths().work), work);
    EXPECT_EQ(snapshot(english_cd()), cd);
}

// clang-format off
const MissingCase kMissingCases[] = {
    {"ChdDump", {"-disc", "../dump/stand-in.chd"}, "the dump in a CHD cannot be read"},
    {"ChdOfTheDisc", {"-disc", "../dump/game.cue", "-chd"},
     "the English disc's CHD cannot be made"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, WithoutChdman, ::testing::ValuesIn(kMissingCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// -chd alone, or with a check: refused as a usage error, with the usage, and nothing touched.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* words;
};

class ChdUsage : public ChdRun, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ChdUsage, IsRefusedWithTheUsage) {
    const Snapshot work = snapshot(paths().work), cd = snapshot(english_cd());
    const RunResult run = suite->run_edition(GetParam().args);
    EXPECT_EQ(run.exit_code, -1) << run.output;
    expect_lines(run.output, {GetParam().words, "\nUse: talv-edition [<option>...]\n",
                              "Opt: \"-chd\"    to also write the English disc as one .chd"});
    EXPECT_EQ(snapshot(paths().work), work);
    EXPECT_EQ(snapshot(english_cd()), cd);
}

// clang-format off
const UsageCase kUsageCases[] = {
    {"WithoutDisc", {"-chd"},
     "Option \"-chd\" needs \"-disc\": the CHD is made of the English disc, which a run from your "
     "dump writes!\n"},
    {"WithCheck", {"-check", "-disc", "../dump/game.cue", "-CHD"},
     "Options \"-check\" and \"-chd\" cannot be given together: a check writes no disc to make "
     "the CHD from!\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ChdUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

#if !defined(_WIN32)
// A CHD header of version 5 whose logical size is `logical`, and nothing after it that chdman
// can read.
void write_bare_header(const fs::path& path, std::uint64_t logical) {
    std::vector<char> bytes(124, '\0');
    const std::string tag = "MComprHD";
    std::copy(tag.begin(), tag.end(), bytes.begin());
    bytes[11] = 124;  // the header's length, big-endian
    bytes[15] = 5;    // its version
    for (int i = 0; i < 8; ++i) bytes[32 + i] = static_cast<char>(logical >> (56 - 8 * i));
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is no CHD, or one chdman cannot take apart: said, and no extraction is left.
TEST_F(ChdRun, ABadChdIsSaidAndLeavesNoExtraction) {
    SKIP_WITHOUT_CHDMAN();
    fs::create_directories(dump_folder());
    std::ofstream(dump_folder() / "plain.chd") << "a text file, not a CHD";
    write_bare_header(dump_folder() / "broken.chd", 1'000'000);
    const RunResult plain = suite->run_edition({"-disc", "../dump/plain.chd"});
    EXPECT_EQ(plain.exit_code, -1) << plain.output;
    expect_lines(plain.output,
                 {"The dump \"../dump/plain.chd\" cannot be used: it is no CHD (no CHD header at "
                  "its start).\n",
                  "step 0 (the disc dump) stopped: the CHD is no CHD (no CHD header at its "
                  "start)."});
    const RunResult broken = suite->run_edition({"-disc", "../dump/broken.chd"});
    EXPECT_EQ(broken.exit_code, -1) << broken.output;
    expect_lines(broken.output, {"step 0 (the disc dump) stopped: chdman failed to take the dump "
                                 "out of the CHD (exit code "});
    EXPECT_FALSE(fs::exists(extraction()));
    // One in the folder the run would replace is kept, and refused.
    fs::create_directories(extraction());
    write_bare_header(extraction() / "mine.chd", 1'000'000);
    const RunResult inside =
        suite->run_edition({"-disc", "../english-cd/disc-from-chd.draft/mine.chd"});
    EXPECT_EQ(inside.exit_code, -1) << inside.output;
    expect_lines(inside.output, {"cannot be used: it lies in \"../english-cd/disc-from-chd.draft/"
                                 "\", which this run replaces; move it elsewhere first.\n"});
    EXPECT_TRUE(fs::exists(extraction() / "mine.chd"));
    fs::remove_all(extraction());
}

// A CHD whose logical size the drive has no room for: said before the extraction is made.
TEST_F(ChdRun, TooLittleRoomForTheExtractionIsSaidFirst) {
    SKIP_WITHOUT_CHDMAN();
    fs::create_directories(dump_folder());
    write_bare_header(dump_folder() / "huge.chd", 0x7000'0000'0000'0000ull);
    const RunResult run = suite->run_edition({"-disc", "../dump/huge.chd"});
    EXPECT_EQ(run.exit_code, static_cast<int>(kErrorDiskFull)) << run.output;
    expect_lines(run.output, {"(the dump taken from the CHD, the edition and the English disc), "
                              "so nothing was written."});
    EXPECT_EQ(run.output.find("taken out of the CHD"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(extraction()));
}

// An earlier run's extraction is removed and said; a link in it goes as a link.
TEST_F(ChdRun, AStaleExtractionIsRemovedAndSaid) {
    SKIP_WITHOUT_CHDMAN();
    make_chd(make_dump({standin::DumpLayout::Single, SectorMode::Mode1}, false));
    fs::create_directories(extraction() / "old");
    std::ofstream(extraction() / "old" / "stand-in.bin") << "left over";
    const fs::path outside = paths().root / "outside.txt";
    std::ofstream(outside) << "kept";
    fs::create_symlink(outside, extraction() / "link");
    const RunResult run = suite->run_edition({"-check", "-disc", "../dump/stand-in.CHD"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    expect_lines(run.output, {"An earlier run's unfinished \"../english-cd/disc-from-chd.draft\" "
                              "was removed.\n"});
    EXPECT_FALSE(fs::exists(extraction()));
    EXPECT_EQ(text_of(outside), "kept");
    fs::remove(outside);
}
#endif

}  // namespace
}  // namespace talv::test
