// talv-edition -disc on the stand-in written as a player's dump: the original taken from the
// dump's data track (written when missing, compared when there), then the edition built as
// any run builds it; a damaged sector stops the run with its place, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc/sector_codec.h"
#include "edition/check/original_places.h"
#include "dump_fixture.h"
#include "tests/support/outside_tool.h"
#include "tools/standin/dump_writer.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    standin::DumpOptions options;
};

// clang-format off
const Layout kLayouts[] = {
    {"TracksMode1", {standin::DumpLayout::Tracks, SectorMode::Mode1}},
    {"SingleMode2", {standin::DumpLayout::Single, SectorMode::Mode2}},
    {"IsoBesideAudio", {standin::DumpLayout::Iso, SectorMode::Mode1}},
};
// clang-format on

class DiscRun : public DumpTest, public ::testing::WithParamInterface<Layout> {
protected:
    // The dump of this layout, and the original moved out of the way (put back at the end).
    fs::path make_dump() {
        const fs::path cue = write_dump(GetParam().options);
        move_original_away();
        return cue;
    }
};

TEST_P(DiscRun, TakesTheOriginalFromTheDumpAndBuildsTheEdition) {
    const fs::path cue = make_dump();
    const RunResult first = suite->run_edition({"-disc", cue_argument(cue)});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.output.find("Step 0: the disc dump.\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Wrote \"../english-cd/talvoren02.iso.original\" from the dump's "
                                "data track"),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("\nEnglish edition built: "), std::string::npos) << first.output;
    EXPECT_EQ(file_hash(paths().original), file_hash(kept_original()));
    EXPECT_EQ(file_hash(paths().hackable), suite->by_hand({}, {}).hash);
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "talvoren02.iso.original.draft"));
    EXPECT_NE(first.output.find("\nStep 6: the English disc.\nEnglish disc built: "
                                "../english-cd/english-disc/talvoren-english.cue (3 tracks, "),
              std::string::npos)
        << first.output;
    EXPECT_TRUE(fs::exists(english_disc() / "talvoren-english.cue"));
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "english-disc.draft"));
#if !defined(_WIN32)
    // A burner's reader takes the disc as it is: three tracks, the data track in the dump's mode.
    if (GetParam().options.layout != standin::DumpLayout::Iso &&
        tool_missing("cdrdao").empty()) {
        const ToolRun toc = run_tool(english_disc(), "cdrdao show-toc talvoren-english.cue");
        EXPECT_EQ(toc.exit_code, 0) << toc.output;
        expect_lines(toc.output, {"TRACK  1  Mode AUDIO:", "TRACK  3  Mode AUDIO:",
                                  GetParam().options.mode == SectorMode::Mode2
                                      ? "TRACK  2  Mode MODE2_RAW:"
                                      : "TRACK  2  Mode MODE1_RAW:"});
    }
#endif

    // Run again, the original there: compared, not written; a stale draft folder is removed.
    fs::create_directories(paths().root / "english-cd" / "english-disc.draft" / "old");
    const RunResult again = suite->run_edition({"-disc", cue_argument(cue)});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("\"../english-cd/talvoren02.iso.original\" is the dump's data "
                                "track, byte for byte."),
              std::string::npos)
        << again.output;
    EXPECT_NE(again.output.find("An earlier run's unfinished \"../english-cd/english-disc.draft\" "
                                "was removed."),
              std::string::npos)
        << again.output;
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "english-disc.draft"));
    fs::remove_all(english_disc());
}

TEST_P(DiscRun, ACheckWritesNothingThatLasts) {
    const fs::path cue = make_dump();
    const std::uint64_t hackable = file_hash(paths().hackable);
    const RunResult checked = suite->run_edition({"-check", "-disc", cue_argument(cue)});
    ASSERT_EQ(checked.exit_code, 0) << checked.output;
    EXPECT_NE(checked.output.find("Step 2: every input file."), std::string::npos);
    EXPECT_FALSE(fs::exists(paths().original));
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "talvoren02.iso.original.draft"));
    EXPECT_FALSE(fs::exists(english_disc()));
    EXPECT_EQ(file_hash(paths().hackable), hackable);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiscRun, ::testing::ValuesIn(kLayouts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class DamagedDisc : public DiscRun {};

// A byte of user data changed in the data track's BIN, two sectors into the original.
TEST_P(DamagedDisc, IsNamedByItsPlaceAndNothingIsWritten) {
    const fs::path cue = make_dump();
    fs::path data_file;
    for (const auto& entry : fs::directory_iterator(dump_folder())) {
        const std::string name = entry.path().filename().string();
        if (name.find("(Track 2)") != std::string::npos) data_file = entry.path();
    }
    ASSERT_FALSE(data_file.empty());
    // The data track's BIN starts at its INDEX 00: a 225-sector pregap before the original.
    const std::uint64_t offset = (225 + 2) * 2352ull + 16 + 100;
    {
        std::fstream bin(data_file, std::ios::in | std::ios::out | std::ios::binary);
        bin.seekp(static_cast<std::streamoff>(offset));
        bin.put('\x5A');
    }
    const std::uint64_t hackable = file_hash(paths().hackable);
    const RunResult run = suite->run_edition({"-disc", cue_argument(cue)});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find("track 02, sector "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("at byte 0x"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 sector is damaged"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("step 0 (the disc dump) stopped: the dump is damaged: dump the "
                              "disc again."),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(paths().original));
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "talvoren02.iso.original.draft"));
    EXPECT_EQ(file_hash(paths().hackable), hackable);
}

// With -xdelta the patch follows the disc as step 7, made from the original step 1 checked.
TEST_P(DamagedDisc, WithXdeltaThePatchIsStepSeven) {
    if (!xdelta3_on_path()) GTEST_SKIP() << "xdelta3 is not on the PATH (apt-get install xdelta3)";
    const fs::path cue = make_dump();
    const RunResult run = suite->run_edition({"-disc", cue_argument(cue), "-xdelta"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::size_t disc = run.output.find("\nStep 6: the English disc.\n");
    const std::size_t patch = run.output.find("\nStep 7: the distribution patch.\n");
    ASSERT_NE(disc, std::string::npos) << run.output;
    ASSERT_NE(patch, std::string::npos) << run.output;
    EXPECT_LT(disc, patch);
    EXPECT_TRUE(fs::exists(paths().root / "english-cd" / "talvoren02.xdelta"));
    fs::remove_all(english_disc());
    fs::remove(paths().root / "english-cd" / "talvoren02.xdelta");
    fs::remove(paths().root / "english-cd" / "talvoren02.xdelta.txt");
}

// A drive with too little room for the original, the edition and the disc.
class SmallDrive : public DelegatingPlatform {
public:
    WinError free_space(const char*, std::uint64_t& bytes) override {
        bytes = 500'000'000;
        return kErrorSuccess;
    }
};

TEST_P(DamagedDisc, TooLittleRoomStopsTheRunBeforeAByteIsWritten) {
    const fs::path cue = make_dump();
    SmallDrive small;
    const PlatformOverride use(small);
    const RunResult run = suite->run_edition({"-disc", cue_argument(cue)});
    EXPECT_EQ(run.exit_code, static_cast<int>(kErrorDiskFull)) << run.output;
    EXPECT_NE(run.output.find("has 500000000 bytes free; the run needs "), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(paths().original));
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "talvoren02.iso.original.draft"));
}

// The dump of another release: step 1 refuses its data track, and no original is left behind
// (not even its draft), so the player's next run with the right dump starts clean.
TEST_P(DamagedDisc, AnotherReleaseLeavesNoOriginal) {
    make_dump();  // the original moved out of the way; the dump is replaced below
    // A dump made from an original whose first checked place holds other bytes.
    const fs::path other = paths().root / "other.iso";
    fs::copy_file(kept_original(), other);
    {
        std::fstream track(other, std::ios::in | std::ios::out | std::ios::binary);
        track.seekp(static_cast<std::streamoff>(checked_places().front().bytes.iso));
        track.put(static_cast<char>(~checked_places().front().bytes.expected.front()));
    }
    fs::remove_all(dump_folder());
    const fs::path other_cue = standin::write_disc_dump(other, dump_folder(), GetParam().options);
    fs::remove(other);
    const RunResult run = suite->run_edition({"-disc", cue_argument(other_cue)});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find("step 1 (the original track) stopped: "), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Wrote \"../english-cd/talvoren02.iso.original\""), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(paths().original));
    EXPECT_FALSE(fs::exists(paths().root / "english-cd" / "talvoren02.iso.original.draft"));
}

// clang-format off
const Layout kRawLayouts[] = {
    {"TracksMode1", {standin::DumpLayout::Tracks, SectorMode::Mode1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, DamagedDisc, ::testing::ValuesIn(kRawLayouts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talv::test
