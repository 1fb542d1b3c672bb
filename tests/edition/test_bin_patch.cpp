// talv-edition -disc -xdelta on the stand-in dump: beside the ISO patch, the BIN patch turns the
// dump's data track, as a dump of one BIN a track holds it, into the English disc's, for each
// layout; the note gives its size and CRC32 and how to apply both; an xdelta3 that fails on
// the BIN patch leaves no draft and no patch; the room check counts the BIN patch's drafts; a
// BIN patch made for an English disc that a run replaces goes with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/track_pair.h"
#include "dump_fixture.h"
#include "tests/edition_check/path_scope.h"
#include "tests/support/outside_tool.h"
#include "tools/standin/dump_writer.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kRawSector = 2352;
// The stand-in dump of one BIN: the data track's INDEX 00 at 00:04:00, after track 1's 300
// sectors; its 225 sectors of pregap, the track, its 150 of postgap, then track 3's INDEX 00.
constexpr std::uint64_t kDataIndex0 = 300;
constexpr std::uint64_t kAroundTrack = 225 + 150;

struct BinCase {
    const char* name;
    standin::DumpOptions options;
    const char* dump_file;     // the dump's file that holds the data track
    const char* english_file;  // the English disc's
    bool one_bin;              // the track is a range of its file, not the whole of it
    const char* source_name;   // as the note names them
    const char* target_name;
    const char* kind;          // the patched file, as the note calls it
};

void PrintTo(const BinCase& value, std::ostream* out) { *out << value.name; }

// clang-format off
const BinCase kBinCases[] = {
    {"TracksMode1", {standin::DumpLayout::Tracks, SectorMode::Mode1},
     "Talvoren (Stand-in) (Track 2).bin", "talvoren-english (Track 02).bin", false,
     "Talvoren (Stand-in) (Track 2).bin", "talvoren-english (Track 02).bin", "BIN"},
    {"SingleMode2", {standin::DumpLayout::Single, SectorMode::Mode2},
     "Talvoren (Stand-in).bin", "talvoren-english.bin", true,
     "Talvoren (Stand-in) (Track 02).bin", "talvoren-english (Track 02).bin", "BIN"},
    {"IsoBesideAudio", {standin::DumpLayout::Iso, SectorMode::Mode1},
     "Talvoren (Stand-in) (Track 2).iso", "talvoren-english (Track 02).iso", false,
     "Talvoren (Stand-in) (Track 2).iso", "talvoren-english (Track 02).iso", "ISO"},
};
// clang-format on

std::uint64_t file_size_of(const fs::path& path) { return fs::file_size(path); }

// The bytes of a file the data track takes as a BIN of its own: the whole file, or in one BIN
// its INDEX 00 to track 3's, for a track of `sectors` data sectors.
FileRange track_range(const fs::path& file, bool one_bin, std::uint64_t sectors) {
    if (!one_bin) return {0, file_size_of(file)};
    return {kDataIndex0 * kRawSector, (sectors + kAroundTrack) * kRawSector};
}

// Copies range of from into a file of its own.
void cut(const fs::path& from, FileRange range, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    in.seekg(static_cast<std::streamoff>(range.offset));
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t left = range.length; left > 0;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
        in.read(buffer.data(), static_cast<std::streamsize>(size));
        ASSERT_EQ(static_cast<std::size_t>(in.gcount()), size) << from;
        out.write(buffer.data(), static_cast<std::streamsize>(size));
        left -= size;
    }
}

// Whether two files hold the same bytes; says where they part when not.
::testing::AssertionResult same_bytes(const fs::path& first, const fs::path& second) {
    if (file_size_of(first) != file_size_of(second)) {
        return ::testing::AssertionFailure() << first << " is " << file_size_of(first)
                                             << " bytes, " << second << " "
                                             << file_size_of(second);
    }
    std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    for (std::uint64_t at = 0; a && b; at += static_cast<std::uint64_t>(a.gcount())) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() ||
            !std::equal(x.begin(), x.begin() + a.gcount(), y.begin())) {
            return ::testing::AssertionFailure() << "they differ in the piece at " << at;
        }
    }
    return ::testing::AssertionSuccess();
}

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A -disc run on the stand-in dump of one layout (layout(), set by each suite).
class DumpRunTest : public DumpTest {
protected:
    [[nodiscard]] virtual const BinCase& layout() const = 0;
    fs::path bin_patch() const { return english_cd() / "talvoren02-bin.xdelta"; }

    // The dump of this case's layout; the original moved out of the way (put back at the end).
    std::string make_dump() {
        const fs::path cue = write_dump(layout().options);
        move_original_away();
        return cue_argument(cue);
    }
    void TearDown() override {
        DumpTest::TearDown();
        for (const char* name : {"dump-track.bin", "english-track.bin", "patched.bin"}) {
            fs::remove(paths().root / name);
        }
        for (const char* name : {"talvoren02.xdelta", "talvoren02.xdelta.txt",
                                 "talvoren02-bin.xdelta"}) {
            fs::remove(english_cd() / name);
        }
    }

    // The data track of the dump and of the English disc, each cut into a file of its own
    // where it shares one.
    fs::path dump_track() const {
        const fs::path file = dump_folder() / layout().dump_file;
        if (!layout().one_bin) return file;
        const fs::path to = paths().root / "dump-track.bin";
        cut(file, track_range(file, true, kOriginalTrackBytes / 2048), to);
        return to;
    }
    fs::path english_track() const {
        const fs::path file = english_disc() / layout().english_file;
        if (!layout().one_bin) return file;
        const fs::path to = paths().root / "english-track.bin";
        cut(file, track_range(file, true, file_size_of(paths().hackable) / 2048), to);
        return to;
    }

    // The note as players read it, with the figures worked out from the bytes here.
    std::string expected_note(const fs::path& track) const {
        const BinCase& c = layout();
        const std::string source = c.source_name;
        return "talvoren02.xdelta turns the game's data track into the English edition.\n"
               "Check your dump first: talvoren02.iso.original must be 365191168 bytes long, "
               "with CRC32 " + hex8(file_crc32(paths().original)) + ".\n"
               "Then: xdelta3 -d -s talvoren02.iso.original talvoren02.xdelta talvoren02.iso\n"
               "\n"
               "talvoren02-bin.xdelta turns the data track of a disc dump into the English "
               "disc's: track 02 as a dump of one file a track holds it.\n"
               "Check it first: \"" + source + "\" must be " +
               std::to_string(file_size_of(track)) + " bytes long, with CRC32 " +
               hex8(file_crc32(track)) + ".\n"
               "Then: xdelta3 -d -s \"" + source + "\" talvoren02-bin.xdelta \"" +
               c.target_name + "\"\n"
               "With a dump of one file a track you can keep your own cue sheet: keep the "
               "dump's \"" + source + "\" somewhere else, and put the patched " + c.kind +
               " in its place under that name.\n";
    }
};

class BinPatchRun : public DumpRunTest, public ::testing::WithParamInterface<BinCase> {
protected:
    const BinCase& layout() const override { return GetParam(); }
};

TEST_P(BinPatchRun, TurnsTheDumpsDataTrackIntoTheEnglishDiscsAndTheNoteSaysHow) {
    if (!xdelta3_on_path()) GTEST_SKIP() << "xdelta3 is not on the PATH (apt-get install xdelta3)";
    const std::string cue = make_dump();
    const RunResult run = suite->run_edition({"-disc", cue, "-xdelta"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // Every draft has gone: the cuts, the proofs and the patches' drafts.
    EXPECT_EQ(names_in(english_cd()),
              (std::set<std::string>{"english-disc", "talvoren02-bin.xdelta", "talvoren02.iso",
                                     "talvoren02.iso.original", "talvoren02.xdelta",
                                     "talvoren02.xdelta.txt"}));
    EXPECT_NE(run.output.find("BIN patch \"../english-cd/talvoren02-bin.xdelta\": " +
                              std::to_string(file_size_of(bin_patch())) +
                              " bytes; applied to the dump's data-track BIN it gives the English "
                              "disc's byte for byte."),
              std::string::npos)
        << run.output;

    // Applied here, apart from the run's own proof, as a player applies it.
    const fs::path source = dump_track();
    const fs::path patched = paths().root / "patched.bin";
    const std::string source_path = source.string(), patch_path = bin_patch().string(),
                      patched_path = patched.string();
    const char* const argv[] = {"xdelta3", "-d", "-f", "-s", source_path.c_str(),
                                patch_path.c_str(), patched_path.c_str(), nullptr};
    int exit_code = -1;
    ASSERT_EQ(system_platform().run_child_process(argv, exit_code), kErrorSuccess);
    ASSERT_EQ(exit_code, 0);
    EXPECT_TRUE(same_bytes(patched, english_track()));
    EXPECT_EQ(text_of(english_cd() / "talvoren02.xdelta.txt"), expected_note(source));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BinPatchRun, ::testing::ValuesIn(kBinCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- Failures, with a fake xdelta3 that makes and proves the ISO patch and does as the case
// says with the BIN patch

struct FakeBin {
    const char* name;
    const char* encode;  // for the BIN patch; $5 the source, $6 the target, $7 the patch
    const char* decode;  // $4 the source, $6 the file to write
    int result;
    std::string messages;  // after the line that begins the BIN patch
    bool decodes;          // xdelta3 is run again for the proof
};

void PrintTo(const FakeBin& value, std::ostream* out) { *out << value.name; }

constexpr char kBinEncode[] =
    "-e -9 -f -s ../english-cd/talvoren02-bin.xdelta-source.bin "
    "../english-cd/talvoren02-bin.xdelta-target.bin ../english-cd/talvoren02-bin.xdelta-draft\n";
constexpr char kBinDecode[] =
    "-d -f -s ../english-cd/talvoren02-bin.xdelta-source.bin "
    "../english-cd/talvoren02-bin.xdelta-draft ../english-cd/talvoren02-bin.xdelta-proof.bin\n";
const std::string kNotNamed =
    "The distribution patch \"../english-cd/talvoren02.xdelta\" was not named either: it goes "
    "with the BIN patch.\n";

// clang-format off
const FakeBin kFakeBins[] = {
    {"EncoderFails", "exit 1", "exit 0", -1,
     "xdelta3 failed to make the BIN patch (exit code 1)!\n" + kNotNamed, false},
    {"DecoderFails", "printf patch > \"$7\"", "printf half > \"$6\"; exit 3", -1,
     "xdelta3 failed to apply the BIN patch to the dump's data-track BIN (exit code 3)!\n" +
         kNotNamed, true},
    {"ShortResult", "printf patch > \"$7\"", "head -c 100 \"$4\" > \"$6\"", -1,
     "The BIN patch turns the dump's data-track BIN into 100 bytes, not the English data-track "
     "BIN's @!\nThe BIN patch file was removed.\n" + kNotNamed, true},
    {"OneByteDifferent", "printf patch > \"$7\"",
     "cp ../english-cd/talvoren02-bin.xdelta-target.bin \"$6\" && "
     "printf X | dd of=\"$6\" bs=1 seek=4660 conv=notrunc 2>/dev/null", -1,
     "The BIN patch turns the dump's data-track BIN into a BIN that differs from the English "
     "data-track BIN at 0x00001234!\nThe BIN patch file was removed.\n" + kNotNamed, true},
    {"CtrlC", "printf half > \"$7\"; kill -INT $PPID", "exit 0", static_cast<int>(kErrorCancelled),
     "xdelta3 was stopped (Ctrl-C) before it could make the BIN patch; the BIN patch's drafts "
     "were removed.\n" + kNotNamed, false},
};
// clang-format on

// On the one-BIN layout, so the cuts are made (and must go too).
class BinPatchFailurePosix : public DumpRunTest, public ::testing::WithParamInterface<FakeBin> {
protected:
    const BinCase& layout() const override { return kBinCases[1]; }
};

// A fake xdelta3 first on the PATH while it lives: it makes and proves the ISO patch, and runs
// encode and decode for the BIN patch; `log` gets one line of arguments a run.
struct FakeXdelta {
    FakeXdelta(const std::string& encode, const std::string& decode)
        : path((write_script(encode, decode), bin.path().string() + ":/usr/bin:/bin")) {}

    TempDir bin;
    fs::path log = bin.path() / "arguments.log";
    PathScope path;

private:
    void write_script(const std::string& encode, const std::string& decode) const {
        write_file(bin.path() / "xdelta3",
                   std::string("#!/bin/sh\necho \"$@\" >> '") + log.string() + "'\n" +
                       "if [ \"$1\" = -e ]; then\n"
                       "  if [ \"$5\" = ../english-cd/talvoren02.iso.original ]; then printf p > "
                       "\"$7\"; else " + encode + "; fi\n"
                       "elif [ \"$4\" = ../english-cd/talvoren02.iso.original ]; then\n"
                       "  cp ../english-cd/talvoren02.iso \"$6\"\n"
                       "else " + decode + "; fi\n");
        fs::permissions(bin.path() / "xdelta3", fs::perms::owner_all);
    }
};

// What the run said once it began the BIN patch.
std::string after_bin_patch_began(const RunResult& run) {
    const std::size_t begun = run.output.find("Making the BIN patch");
    if (begun == std::string::npos) return "no BIN patch began in:\n" + run.output;
    return run.output.substr(run.output.find('\n', begun) + 1);
}

TEST_P(BinPatchFailurePosix, LeavesNoDraftAndNoPatch) {
    const FakeBin& c = GetParam();
    const std::string cue = make_dump();
    const FakeXdelta xdelta(c.encode, c.decode);
    write_file(bin_patch(), std::string("a BIN patch of an earlier English disc"));
    const RunResult run = suite->run_edition({"-disc", cue, "-xdelta"});
    EXPECT_EQ(run.exit_code, c.result) << run.output;
    std::string messages = c.messages;
    if (const std::size_t at = messages.find('@'); at != std::string::npos) {
        messages.replace(at, 1, std::to_string(file_size_of(english_track())));
    }
    EXPECT_EQ(after_bin_patch_began(run), messages);
    EXPECT_EQ(names_in(english_cd()),
              (std::set<std::string>{"english-disc", "talvoren02.iso",
                                     "talvoren02.iso.original"}));
    const std::string logged = text_of(xdelta.log);
    EXPECT_NE(logged.find(std::string(kBinEncode) + (c.decodes ? kBinDecode : "")),
              std::string::npos)
        << logged;
}

INSTANTIATE_TEST_SUITE_P(FakesPosix, BinPatchFailurePosix, ::testing::ValuesIn(kFakeBins),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Both patches proved, one of them refused its name: neither is left, nor the note.
class NameRefused : public DelegatingPlatform {
public:
    explicit NameRefused(const char* refused) : m_refused(refused) {}
    WinError move_file(const char* from, const char* to) override {
        if (std::string(to) == m_refused) return kErrorAccessDenied;
        return DelegatingPlatform::move_file(from, to);
    }

private:
    const char* m_refused;
};

struct NameCase {
    const char* name;
    const char* refused;
    std::string messages;  // after the line that begins the BIN patch
};

void PrintTo(const NameCase& value, std::ostream* out) { *out << value.name; }

// clang-format off
const NameCase kNameCases[] = {
    {"BinPatch", "../english-cd/talvoren02-bin.xdelta",
     "Unable to name the proved BIN patch \"../english-cd/talvoren02-bin.xdelta\" (" + kErrorWord +
         "5: access denied)!\nThe BIN patch file was removed.\n" + kNotNamed},
    {"IsoPatch", "../english-cd/talvoren02.xdelta",
     "Unable to name the proved patch \"../english-cd/talvoren02.xdelta\" (" + kErrorWord +
         "5: access denied)!\nThe patch file was removed.\n"
         "The BIN patch \"../english-cd/talvoren02-bin.xdelta\" made with it was removed too.\n"},
};
// clang-format on

class BinPatchNamePosix : public DumpRunTest, public ::testing::WithParamInterface<NameCase> {
protected:
    const BinCase& layout() const override { return kBinCases[1]; }
};

TEST_P(BinPatchNamePosix, ARefusedNameLeavesNeitherPatch) {
    const std::string cue = make_dump();
    const FakeXdelta xdelta("printf patch > \"$7\"",
                            "cp ../english-cd/talvoren02-bin.xdelta-target.bin \"$6\"");
    NameRefused refusing(GetParam().refused);
    RunResult run{};
    {
        const PlatformOverride use(refusing);
        run = suite->run_edition({"-disc", cue, "-xdelta"});
    }
    EXPECT_EQ(run.exit_code, static_cast<int>(kErrorAccessDenied)) << run.output;
    EXPECT_EQ(after_bin_patch_began(run), GetParam().messages);
    EXPECT_EQ(names_in(english_cd()),
              (std::set<std::string>{"english-disc", "talvoren02.iso",
                                     "talvoren02.iso.original"}));
}

INSTANTIATE_TEST_SUITE_P(NamesPosix, BinPatchNamePosix, ::testing::ValuesIn(kNameCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });


// --- The room check before the first byte counts the BIN patch's drafts with -xdelta

// A drive with room for one byte less than the run needs.
class CountedDrive : public DelegatingPlatform {
public:
    explicit CountedDrive(std::uint64_t bytes) : m_bytes(bytes) {}
    WinError free_space(const char*, std::uint64_t& bytes) override {
        bytes = m_bytes;
        return kErrorSuccess;
    }

private:
    std::uint64_t m_bytes;
};

class BinPatchRoom : public BinPatchRun {};

TEST_P(BinPatchRoom, CountsTheCutsTheProofAndThePatch) {
    const std::string cue = make_dump();
    const BinCase& c = layout();
    std::uint64_t dump_bytes = 0;
    for (const auto& entry : fs::directory_iterator(dump_folder())) {
        if (entry.path().extension() != ".cue") dump_bytes += fs::file_size(entry.path());
    }
    const bool iso = std::string(c.kind) == "ISO";
    const std::uint64_t growth =
        (kRemixedTrackSize - kOriginalTrackBytes) / 2048 * (iso ? 2048 : kRawSector);
    const fs::path file = dump_folder() / c.dump_file;
    const std::uint64_t source = track_range(file, c.one_bin, kOriginalTrackBytes / 2048).length;
    const std::uint64_t target = source + growth;
    // The original, the edition and the disc; then the ISO patch's draft, the cuts (in one BIN),
    // the BIN patch's proof and the patch.
    const std::uint64_t needed = kOriginalTrackBytes + kRemixedTrackSize + dump_bytes + growth +
                                 kRemixedTrackSize + (c.one_bin ? source + target : 0) +
                                 2 * target;
    const std::set<std::string> before = names_in(english_cd());
    CountedDrive drive(needed - 1);
    const PlatformOverride use(drive);
    const RunResult run = suite->run_edition({"-disc", cue, "-xdelta"});
    EXPECT_EQ(run.exit_code, static_cast<int>(kErrorDiskFull)) << run.output;
    EXPECT_NE(run.output.find("has " + std::to_string(needed - 1) + " bytes free; the run needs " +
                              std::to_string(needed) +
                              " (the original taken from the dump, the edition, the English "
                              "disc and the distribution patches' drafts), so nothing was "
                              "written."),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(paths().original));
    EXPECT_EQ(names_in(english_cd()), before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BinPatchRoom, ::testing::ValuesIn(kBinCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- A run that replaces the English disc removes the BIN patch made for the one before

class ReplacedDisc : public DumpRunTest {
protected:
    const BinCase& layout() const override { return kBinCases[0]; }
};

TEST_F(ReplacedDisc, TakesTheBinPatchMadeForTheOneBefore) {
    const std::string cue = make_dump();
    write_file(bin_patch(), std::string("a BIN patch of an earlier English disc"));
    const RunResult run = suite->run_edition({"-disc", cue});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("\nEnglish disc built: ../english-cd/english-disc/"
                              "talvoren-english.cue (3 tracks, "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" bytes).\nRemoved \"../english-cd/talvoren02-bin.xdelta\", made for "
                              "the English disc this build replaced.\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(bin_patch()));
}

// One that cannot go (another program holds it) is said so at step 6, and step 7 makes no patch
// rather than leave it beside patches it does not go with.
TEST_F(ReplacedDisc, ABinPatchThatCannotGoStopsThePatches) {
    const std::string cue = make_dump();
    write_file(bin_patch(), std::string("a BIN patch of an earlier English disc"));
    Handle held = kNoHandle;
    ASSERT_EQ(system_platform().open_file(bin_patch().string().c_str(), Access::Read, held),
              kErrorSuccess);
    const RunResult run = suite->run_edition({"-disc", cue, "-xdelta"});
    EXPECT_EQ(system_platform().close_handle(held), kErrorSuccess);
    EXPECT_EQ(run.exit_code, static_cast<int>(kErrorSharingViolation)) << run.output;
    const std::string in_use = "(" + kErrorWord + "32: a track is in use by another program)";
    EXPECT_NE(run.output.find("The old \"../english-cd/talvoren02-bin.xdelta\", made for the "
                              "English disc this build replaced, could not be removed " +
                              in_use + ": delete it yourself.\n"),
              std::string::npos)
        << run.output;
    const std::string step7 =
        "\nStep 7: the distribution patch.\n"
        "Making the distribution patch \"../english-cd/talvoren02.xdelta\" with xdelta3 ...\n"
        "Unable to remove the earlier \"../english-cd/talvoren02-bin.xdelta\" " + in_use +
        "; it was made for an earlier edition, so no patch is made now.\n";
    ASSERT_GE(run.output.size(), step7.size());
    EXPECT_EQ(run.output.substr(run.output.size() - step7.size()), step7) << run.output;
    EXPECT_EQ(text_of(bin_patch()), "a BIN patch of an earlier English disc");
    EXPECT_FALSE(fs::exists(english_cd() / "talvoren02.xdelta"));
    EXPECT_FALSE(fs::exists(english_cd() / "talvoren02.xdelta.txt"));
}

}  // namespace
}  // namespace talv::test
