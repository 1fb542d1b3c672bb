/*
 * Runs the remix of a track pair from command line to finished track inside a temporary folder,
 * then checks the exit code, the printed text, the bytes on the hackable track and the run's own
 * record. A test first shapes the table, the old area or the planted videos; run() then writes the
 * tracks, parses the arguments and hands a new RemixRun to remix_track_pair. Failures and call
 * records come from small platform subclasses that PlatformOverride installs for a scope and that
 * forward the calls they don't handle. Expected sizes and addresses are computed from frame counts
 * and whole sectors, so a change in layout or wording shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "mix/driver/command_line.h"
#include "mix/driver/mix_options.h"
#include "mix/driver/remix_loop.h"
#include "mix/driver/remix_run.h"
#include "mix/driver/track_setup.h"
#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"
#include "video_fixture.h"

namespace talv {
namespace {

using test::Bytes;

// The header holds two little-endian 16-bit lengths, picture then sound. With a 288-byte picture
// and 4 bytes of sound it reads 20 01 04 00, and the whole rebuilt frame takes 4 + 288 + 4 = 296
// bytes.
constexpr std::uint32_t kFrameHeader = 4;
constexpr std::uint32_t kSound = 4;
// One frame as mode -m1 rebuilds it from the fixture: header, picture, sound.
constexpr std::uint32_t kRemixedFrame = kFrameHeader + test::kRemixedPictureSize + kSound;

// Rounds up to whole 2048-byte sectors: 888 gives 2048, while 2048 stays 2048 because the added
// 2047 is lost in the integer division. Lengths within 2047 of the 32-bit limit would wrap.
std::uint32_t padded(std::uint32_t length) { return (length + 2047) / 2048 * 2048; }

// The length must already be padded, since the sector count is a plain division that would drop a
// partial sector. The blank line at the end is part of the text, which matters where outputs are
// compared whole.
std::string output_line(std::uint32_t frames, std::uint32_t length, std::uint32_t iso) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Output: %4u frames, %8u bytes (%5u sectors), at ISO addr 0x%08x.\n\n", frames,
                  length, length / 2048, iso);
    return line;
}

// A complete writing run ends with these lines, in this order. They are kept apart from the rest
// of the expected text because a dry run prints everything up to them, and a failed run must stop
// before them.
const char kOverlayLines[] =
    "Updating video locations for program overlay \"Main Front End\".\n"
    "Updating video locations for program overlay \"Music Test Mode\".\n"
    "Updating video locations for program overlay \"Play Regular Video\".\n"
    "Updating video locations for program overlay \"Play Kelmorvin Intro\".\n"
    "Updating video locations for program overlay \"Play End-of-Game Video\".\n"
    "Updating video locations for program overlay \"Anime Mode, Level 1 (normal)\".\n"
    "Updating video locations for program overlay \"Anime Mode, Level 1 (easy)\".\n"
    "Updating video locations for program overlay \"Anime Mode, Level 1 (hard)\".\n";

// Each run is talv-mix's own start (banner, options, a fresh run), with the run's table and old
// area as the test sets them; the run is kept so the test can read what it recorded.
class RemixLoop : public ::testing::Test {
protected:
    // The table ends after row 0, which gets frames frames; call before folder().
    void single_row(std::uint32_t frames) {
        // Only the frame count changes; row 0 keeps its place at 0x129000. The address 0 in the
        // next row is what ends the table.
        table[0].frames = frames;
        table[1].iso_address = 0;
    }
    // Built on first use and kept for the whole test, so a test can change the table before the
    // folder is made from it. Later calls return the same folder, including any videos a test has
    // planted.
    test::RemixFolder& folder() {
        if (!m_folder) m_folder = std::make_unique<test::RemixFolder>(root.path(), table);
        return *m_folder;
    }
    // Writing the tracks first undoes what an earlier run did to the hackable track and puts
    // changes to the planted videos on disk. Tests that loop over cases depend on this fresh
    // start.
    test::RunResult run(std::vector<std::string> args) {
        folder().write_tracks();
        return remix(std::move(args));
    }
    // A run over the tracks as they are.
    test::RunResult remix(std::vector<std::string> args) {
        // The mix and vid file names are relative, such as "subtitles/subs01.mix", so the run has
        // to take place in the work folder.
        test::ScopedCurrentDir cwd(folder().work());
        // The arguments become argv, whose first entry is the program name, so options must start
        // at index 1.
        args.insert(args.begin(), "talv-mix");
        return test::run_main(
            [this](int argc, const char* const* argv) {
                const std::optional<MixOptions> options = read_mix_command_line(argc, argv);
                // A refused command line ends here with -1 and leaves the record of any earlier
                // run in place.
                if (!options) return -1;
                m_run = std::make_unique<RemixRun>(*options);
                // The table and the old area have to be set before remix_track_pair starts. The
                // run records its results in its own table, so the test's table stays as it was
                // for the next run.
                m_run->aVideoLocations = table;
                m_run->OldVideoArea = old_area;
                return static_cast<int>(remix_track_pair(*m_run));
            },
            args);
    }
    // The last run, as it ended.
    const RemixRun& ran() const { return *m_run; }
    Bytes hackable_at(std::uint32_t iso, std::size_t count) {
        return test::read_file_range(folder().hackable(), iso, count);
    }

    VideoTable table = aVideoLocations;
    VideoArea old_area = kOldVideoAreaAtStart;
    // Declared before the folder that is built inside it, so it is destroyed after that folder;
    // members go in reverse order of declaration.
    test::TempDir root;

private:
    std::unique_ptr<test::RemixFolder> m_folder;
    std::unique_ptr<RemixRun> m_run;
};

constexpr char kBanner[] = "Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n";

TEST_F(RemixLoop, FullTablePlacesRowElevenInTheNewAreaAndTheRestBackToBack) {
    // Expected places follow from the frame counts alone: every row right after the one before
    // it from 0x129000, but row 11 at the start of the new area.
    std::string expected = kBanner;
    // Next free address in the old area. Row 11 does not advance it, so row 12 is expected
    // directly after row 10.
    std::uint32_t old_next = 0x129000;
    std::uint32_t total = 0;
    std::vector<std::uint32_t> places;
    char name[64];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t frames = aVideoLocations[i].frames;
        // Each row is padded on its own, not the sum of them: row 0 has 1871 * 296 = 553816 bytes
        // and takes 271 sectors, 555008 bytes.
        const std::uint32_t n = padded(frames * kRemixedFrame);
        const std::uint32_t place = i == 11 ? 0x15C46000 : old_next;
        if (i != 11) old_next += n;
        places.push_back(place);
        total += n;
        std::snprintf(name, sizeof name, "subtitles/subs%02d.mix", i + 1);
        expected += std::string("Processing Video File \"") + name + "\".\n";
        expected += output_line(frames, n, place);
    }
    // Row 11 is the only one in the new area, so its 568 * 296 = 168128 bytes, padded to 83
    // sectors, make up the whole use of that area in the summary.
    const std::uint32_t row11 = padded(568 * kRemixedFrame);
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "Original  video data takes up 223840256 bytes (109297 sectors).\n"
                  "Subtitled video data takes up %9u bytes (%5u sectors).\n"
                  "Size changed by %u MB.\n\n"
                  "Old video area in ISO - using %6u sectors out of 109297 sectors.\n"
                  "New video area in ISO - using %6u sectors out of   6004 sectors.\n\n",
                  total, total / 2048, (223840256 - total + 0xFFFFF) / 0x100000,
                  (old_next - 0x129000) / 2048, row11 / 2048);
    expected += summary;
    expected += kOverlayLines;

    const auto result = run({});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(places[11], 0x15C46000u);
    EXPECT_EQ(ran().aVideoLocations[11].iso_address, 0x15C46000u);
    // The table records the unpadded stream length, 553816 for row 0, whereas the Output line
    // gives the padded 555008.
    EXPECT_EQ(ran().aVideoLocations[0].size, 1871u * kRemixedFrame);
    // This is the end of the new area: 0x15C46000 plus 6004 sectors of 2048 bytes. The hackable
    // track grows to the full area although row 11 fills only 83 sectors of it.
    EXPECT_EQ(std::filesystem::file_size(folder().hackable()), 0x16800000u);
    // The bytes just ahead of the old area are zero in the fixture and must stay so, which catches
    // a write that starts too early.
    EXPECT_EQ(hackable_at(0x129000 - 4, 4), Bytes(4, 0));
    // Each place starts with a rebuilt frame header: P = 288, S = 4.
    for (std::uint32_t place : places) {
        EXPECT_EQ(hackable_at(place, 4), (Bytes{0x20, 0x01, 0x04, 0x00})) << place;
    }
    // The stream is padded with 0x00 up to its sector's end (row 0: 1871 frames).
    const std::uint32_t end0 = 0x129000 + 1871 * kRemixedFrame;
    // Row 0 ends 856 bytes into its last sector, so 1192 zero bytes must follow before row 1
    // begins.
    EXPECT_EQ(hackable_at(end0, padded(1871 * kRemixedFrame) - 1871 * kRemixedFrame),
              Bytes(padded(1871 * kRemixedFrame) - 1871 * kRemixedFrame, 0));
}

// Counts the views mapped for writing.
class CountingWriteViews : public DelegatingPlatform {
public:
    // Counts the request before passing it on, so a writable view that the platform refuses would
    // count as well.
    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
        if (access == Access::ReadWrite) ++write_views;
        return DelegatingPlatform::map_view(mapping, access, offset, length, view);
    }
    int write_views = 0;
};

TEST_F(RemixLoop, TestModeIsADryRunThatPrintsEverythingButTheOverlayUpdates) {
    const test::RunResult full = run({});
    ASSERT_EQ(full.exit_code, 0) << full.output;
    // Offset at which the overlay lines begin; the text before it is what the dry run is expected
    // to print.
    const std::size_t tail = full.output.size() - std::string(kOverlayLines).size();
    ASSERT_EQ(full.output.substr(tail), kOverlayLines);

    // A longer hackable track than the remix needs, not yet remixed, with stale bytes in the
    // new area: a dry run leaves every byte and the size.
    test::write_track(folder().hackable(), folder().planted, 0x16000000);
    {
        std::fstream file(folder().hackable(), std::ios::binary | std::ios::in | std::ios::out);
        // Offset 5000 lies within the 169984 bytes that row 11 would take up in the new area, so
        // either clearing or writing there would change the hash.
        file.seekp(0x15C46000 + 5000);
        file.write("stale", 5);
    }
    const std::uint64_t before = test::file_hash(folder().hackable());
    CountingWriteViews counter;
    test::RunResult result{};
    {
        PlatformOverride use(counter);
        // Calls remix() and not run(), because run() would write the tracks again and wipe out the
        // longer track prepared above.
        result = remix({"-test"});
    }
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, full.output.substr(0, tail));
    EXPECT_EQ(counter.write_views, 0);
    EXPECT_EQ(std::filesystem::file_size(folder().hackable()), 0x16000000u);
    EXPECT_EQ(test::file_hash(folder().hackable()), before);
    // The table still records the places a writing run would use.
    EXPECT_EQ(ran().aVideoLocations[11].iso_address, 0x15C46000u);
}

TEST_F(RemixLoop, OverrunByOneByteNeedsOneMoreMegabyte) {
    single_row(3);  // 888 bytes, padded to one sector
    // The padded row needs 2048 bytes and the area holds 2047. The one missing byte is reported as
    // a whole megabyte, because the shortage is rounded up.
    old_area.end = 0x129000 + 2047;
    const auto result = run({});
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.output, std::string(kBanner) +
                                 "Processing Video File \"subtitles/subs01.mix\".\n"
                                 "Not enough space on the ISO for the video, need another 1 MB!");
    // The loop failed: the overlays keep their old tables (zeros in the fixture).
    EXPECT_EQ(hackable_at(0x12394, 12), Bytes(12, 0));
}

TEST_F(RemixLoop, VideoEndingExactlyAtTheAreaEndFits) {
    single_row(3);
    // The end address is exclusive: a row of 2048 bytes at 0x129000 ends exactly on it and still
    // fits.
    old_area.end = 0x129000 + 2048;
    const auto result = run({});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.output.find(output_line(3, 2048, 0x129000)), std::string::npos);
    EXPECT_NE(result.output.find("Old video area in ISO - using      1 sectors out of 109297"),
              std::string::npos);
}

TEST_F(RemixLoop, WholeSectorStreamGetsNoPaddingAndItsVidFileMatches) {
    // One frame of 4 + 288 + 1756 = 2048 bytes.
    single_row(1);
    folder().planted[0x129000] = test::track_video(1, 1756);
    const auto result = run({"-wvid"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.output.find(output_line(1, 2048, 0x129000)), std::string::npos);
    EXPECT_EQ(ran().aVideoLocations[0].size, 2048u);
    const Bytes vid = test::read_file(folder().work() / "talv01.vid");
    EXPECT_EQ(vid.size(), 2048u);
    // The vid file holds the unpadded stream and the track the padded one. They can be compared in
    // full here only because the stream fills its sector exactly.
    EXPECT_EQ(hackable_at(0x129000, 2048), vid);
    EXPECT_FALSE(std::filesystem::exists(folder().work() / "talv02.vid"));
}

TEST_F(RemixLoop, VidFilesHoldEachUnpaddedStream) {
    // The dry run spares the track but still writes the vid files, so the two options together
    // give the streams alone.
    const auto result = run({"-wvid", "-test"});
    ASSERT_EQ(result.exit_code, 0);
    char name[16];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(name, sizeof name, "talv%02d.vid", i + 1);
        const auto path = folder().work() / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        const VideoRecord& row = ran().aVideoLocations[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::filesystem::file_size(path), row.size) << name;
        // File numbers start at 1 and table rows at 0, so talv01.vid belongs to row 0. Its size
        // must be free of padding: 1871 * 296 bytes, not a multiple of 2048.
        EXPECT_EQ(row.size, row.frames * kRemixedFrame) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder().work() / "talv17.vid"));
}

// Records the files opened, in order.
class RecordingOpens : public DelegatingPlatform {
public:
    WinError open_file(const char* path, Access access, Handle& file) override {
        // The path is noted before the call is forwarded, so a file that fails to open is listed
        // too.
        opened.emplace_back(path);
        return DelegatingPlatform::open_file(path, access, file);
    }
    std::vector<std::string> opened;
};

TEST_F(RemixLoop, ModesChooseWhichMixFilesAreOpened) {
    struct Case {
        const char* option;
        std::string processing;
        std::vector<std::string> mix_files;
        std::uint32_t frame;
    };
    const Case cases[] = {
        {"-m1", "Processing Video File \"subtitles/subs01.mix\".\n", {"subtitles/subs01.mix"},
         kRemixedFrame},
        // 13 rows of the full MIX file: the track's picture size again.
        {"-m0", "Processing Video File \"subtitles/talv01.mix\".\n", {"subtitles/talv01.mix"},
         4 + 286 + 4},
        // 11 rows of the full file (262 bytes) and 2 subtitle rows (24).
        {"-m2",
         "Processing Video File \"subtitles/talv01.mix\".\n"
         "Processing Video File \"subtitles/subs01.mix\".\n",
         {"subtitles/talv01.mix", "subtitles/subs01.mix"},
         4 + 286 + 4},
    };
    single_row(2);
    for (const Case& c : cases) {
        RecordingOpens recorder;
        // Held in an optional so that recording can be switched off right after the run, before
        // the checks.
        std::optional<PlatformOverride> use(std::in_place, recorder);
        const auto result = run({c.option, "-test"});
        use.reset();
        std::vector<std::string> expected_opens = {"../english-cd/talvoren02.iso.original",
                                                   "../english-cd/talvoren02.iso"};
        // Both tracks are opened ahead of the mix files, in the order original, hackable. Mode -m2
        // then opens the full file before the subtitle file.
        expected_opens.insert(expected_opens.end(), c.mix_files.begin(), c.mix_files.end());
        EXPECT_EQ(recorder.opened, expected_opens) << c.option;
        EXPECT_EQ(result.exit_code, 0) << c.option;
        EXPECT_EQ(result.output.substr(0, std::string(kBanner).size() + c.processing.size() +
                                              output_line(2, 2048, 0x129000).size()),
                  kBanner + c.processing + output_line(2, 2048, 0x129000))
            << c.option;
        // Two frames pad to one sector in each mode, so the Output line is the same for all three.
        // Only the unpadded size tells them apart: 2 * 296 = 592 for -m1 and 2 * 294 = 588 for the
        // others.
        EXPECT_EQ(ran().aVideoLocations[0].size, 2 * c.frame) << c.option;
    }
}

TEST_F(RemixLoop, MixFileProblemsStopTheRunWithTheirMessages) {
    struct Case {
        const char* option;
        const char* file;  // removed, or emptied
        bool remove;
        int exit_code;
        std::string message;
    };
    // A missing file ends the run with the system's code 2, file not found, while an empty one is
    // the remix's own finding and gives -1. In -m2 the first file passes, and the message for the
    // second carries its name.
    const Case cases[] = {
        {"-m1", "subtitles/subs01.mix", true, 2,
         "Processing Video File \"subtitles/subs01.mix\".\n"
         "Unable to open video file for reading!\nAborting!"},
        {"-m0", "subtitles/talv01.mix", false, -1,
         "Processing Video File \"subtitles/talv01.mix\".\n"
         "Video file has a bad file size!\nAborting!"},
        {"-m2", "subtitles/subs01.mix", true, 2,
         "Processing Video File \"subtitles/talv01.mix\".\n"
         "Processing Video File \"subtitles/subs01.mix\".\n"
         "Unable to open file \"subtitles/subs01.mix\" for reading!\nAborting!"},
        {"-m2", "subtitles/subs01.mix", false, -1,
         "Processing Video File \"subtitles/talv01.mix\".\n"
         "Processing Video File \"subtitles/subs01.mix\".\n"
         "File \"subtitles/subs01.mix\" has a bad file size!\nAborting!"},
    };
    single_row(2);
    for (const Case& c : cases) {
        const auto path = folder().work() / c.file;
        // The content is saved before the file is spoiled and put back after the run. The folder
        // is shared by all cases and run() renews only the tracks, so the last case needs the file
        // that the case before it removed.
        const Bytes kept = test::read_file(path);
        if (c.remove) {
            std::filesystem::remove(path);
        } else {
            test::write_file(path, Bytes{});
        }
        const auto result = run({c.option});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.option << " " << c.file;
        EXPECT_EQ(result.output, kBanner + c.message) << c.option << " " << c.file;
        test::write_file(path, kept);
    }
}

// Fails the nth call of one kind; the run's views and mappings are counted from the start.
class FailingNth : public DelegatingPlatform {
public:
    // Each number picks the call that fails, counted from 1, and 0 turns that failure off. The
    // counters are used up by a run, so each run takes a new object.
    FailingNth(int view, int mapping, int size = 0)
        : m_view(view), m_mapping(mapping), m_size(size) {}
    WinError get_file_size(Handle file, std::uint64_t& size) override {
        // The counter drops before the test: starting from 3 it goes 2, 1, 0 and the third call
        // fails. Starting from 0 it goes straight to -1 and the calls pass through, as do those
        // after the failing one.
        if (--m_size == 0) return kErrorReadFault;
        return DelegatingPlatform::get_file_size(file, size);
    }
    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
        if (--m_view == 0) return kErrorNotEnoughMemory;
        return DelegatingPlatform::map_view(mapping, access, offset, length, view);
    }
    WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                            Handle& mapping) override {
        if (--m_mapping == 0) return kErrorAccessDenied;
        return DelegatingPlatform::create_mapping(file, access, max_size, mapping);
    }

private:
    int m_view;
    int m_mapping;
    int m_size;
};

TEST_F(RemixLoop, FailedMixMappingOrViewStopsWithItsCode) {
    struct Case {
        int view;
        int mapping;
        int exit_code;
        std::string message;
    };
    const Case cases[] = {
        // Mappings: original, hackable, then the MIX file's.
        {0, 3, 5, "Windows error 5!\nAborting!"},
        // Views: the clearing view, then the MIX file's.
        {2, 0, 8, ""},
        // The original track's window: no message of its own.
        {3, 0, 8, ""},
        // The hackable write window: no message either.
        {4, 0, 8, "@"},
    };
    single_row(2);
    for (const Case& c : cases) {
        FailingNth faulty(c.view, c.mapping);
        PlatformOverride use(faulty);
        const auto result = run({});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.view << "/" << c.mapping;
        const std::string head =
            std::string(kBanner) + "Processing Video File \"subtitles/subs01.mix\".\n";
        // The write window is mapped after the row's Output line has been printed, so this case
        // expects that line where the others stop before it. The "@" only marks the case and is
        // not printed text.
        if (c.message == "@") {
            EXPECT_EQ(result.output, head + output_line(2, 2048, 0x129000));
        } else {
            EXPECT_EQ(result.output, head + c.message);
        }
    }
}

// The track setup sizes the original and the hackable track before any MIX file.
TEST_F(RemixLoop, TrackSizeThatCannotBeReadStopsBeforeTheHackableTrackGrows) {
    single_row(2);
    // Size call 1 is for the original track and call 2 for the hackable one. Either failure must
    // stop the run before a Processing line appears and before the hackable file changes size.
    for (int nth : {1, 2}) {
        FailingNth faulty(0, 0, nth);
        PlatformOverride use(faulty);
        const auto result = run({});
        EXPECT_EQ(result.exit_code, 30) << nth;
        EXPECT_EQ(result.output, std::string(kBanner) + "Windows error 30!\nAborting!") << nth;
        EXPECT_EQ(std::filesystem::file_size(folder().hackable()), test::kFixtureTrackSize) << nth;
    }
}

TEST_F(RemixLoop, MixFileSizeThatCannotBeReadStopsWithItsCode) {
    single_row(2);
    {
        FailingNth faulty(0, 0, 3);  // size calls 1 and 2 are the tracks'
        PlatformOverride use(faulty);
        const auto result = run({});
        EXPECT_EQ(result.exit_code, 30);
        EXPECT_EQ(result.output, std::string(kBanner) +
                                     "Processing Video File \"subtitles/subs01.mix\".\n"
                                     "Unable to find size of video file!\nAborting!");
    }
    // In -m2 the first mix file takes size call 3 and the second takes call 4. The earlier
    // override sits in its own block so that it has ended before this one is installed.
    FailingNth faulty(0, 0, 4);
    PlatformOverride use(faulty);
    const auto result = run({"-m2"});
    EXPECT_EQ(result.exit_code, 30);
    EXPECT_EQ(result.output,
              std::string(kBanner) +
                  "Processing Video File \"subtitles/talv01.mix\".\n"
                  "Processing Video File \"subtitles/subs01.mix\".\n"
                  "Unable to find size of file \"subtitles/subs01.mix\"!\nAborting!");
}

TEST_F(RemixLoop, SecondMixViewFailureStopsWithItsCodeAlone) {
    single_row(2);
    // Views: clearing, 1st MIX, 2nd MIX.
    FailingNth faulty(3, 0);
    // Declared after the platform it installs, so the override ends before that object is
    // destroyed.
    PlatformOverride use(faulty);
    const auto result = run({"-m2"});
    EXPECT_EQ(result.exit_code, 8);
    EXPECT_EQ(result.output, std::string(kBanner) +
                                 "Processing Video File \"subtitles/talv01.mix\".\n"
                                 "Processing Video File \"subtitles/subs01.mix\".\n");
}

TEST_F(RemixLoop, TrackDataThatIsNoVideoNamesItsSection) {
    // Row 3's frame 0 has no 0xFF 0xFF picture start; rows 0 to 2 are done and written.
    folder();
    // Byte 4 is the first one after the frame header, which is where the picture start is looked
    // for. The message counts sections from 0 and the file name from 1, hence section 3 with
    // subs04.
    folder().planted[aVideoLocations[3].iso_address][4] = 0x00;
    const auto result = run({});
    EXPECT_EQ(result.exit_code, -1);
    const std::string tail =
        "Processing Video File \"subtitles/subs04.mix\".\n"
        "Looks like the data in the Talvoren ISO for section 3 isn't really a video!\n";
    ASSERT_GE(result.output.size(), tail.size());
    EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
    // A stop in the middle of the table must not go on to the overlays, even though some rows are
    // already on the track.
    EXPECT_EQ(result.output.find("Updating video locations"), std::string::npos);
    // Row 2's rebuilt video reached the track before the stop.
    const std::uint32_t row2 =
        0x129000 + padded(1871 * kRemixedFrame) + padded(1752 * kRemixedFrame);
    EXPECT_EQ(hackable_at(row2, 4), (Bytes{0x20, 0x01, 0x04, 0x00}));
}

TEST_F(RemixLoop, TrackVideoRunningPastItsWindowStopsTheRun) {
    // Frames of 4 + 1296 + 60000 bytes (row 12 carries 1000, which mode -m1 drops, so the
    // rebuilt frames fit the work buffer); the last one starts inside the window mapped from
    // 0x129000 (granularity + 64 MB) and ends outside it.
    const std::uint32_t frame = 4 + 286 + 1000 + 60000;
    // Views start on a multiple of the allocation granularity, so the part between that multiple
    // and 0x129000 is lost to the video. With a granularity of 65536 that part is 0x9000 bytes,
    // leaving 67137536.
    const std::uint64_t window = platform().allocation_granularity() + 0x4000000ull -
                                 0x129000 % platform().allocation_granularity();
    // Number of frames that fit whole. With the window of 67137536 bytes and frames of 61290 it is
    // 1095; frame 1095, counted from 0, starts at 67112550 and ends 36304 bytes past the window.
    const std::uint32_t inside = static_cast<std::uint32_t>(window / frame);
    ASSERT_LT((inside + 1ull) * frame - window, frame - 4u);  // the header is in view
    single_row(inside + 1);
    folder().planted[0x129000] = test::track_video(inside + 1, 60000, 1000);
    const auto result = run({});
    EXPECT_EQ(result.exit_code, -1);
    char message[128];
    std::snprintf(message, sizeof message,
                  "\nISO video frame at 0x%08x runs past the end of the video's window!\n",
                  inside * frame);
    // The address in the message is the frame's offset from the start of the video, not a place on
    // the ISO. No Output line comes first, because the row is not finished.
    EXPECT_EQ(result.output,
              std::string(kBanner) + "Processing Video File \"subtitles/subs01.mix\".\n" + message);
}

TEST_F(RemixLoop, VidFileThatCannotBeCreatedStopsTheRun) {
    single_row(2);
    // A directory with the same name keeps the file from being created.
    std::filesystem::create_directories(folder().work() / "talv01.vid");
    const auto result = run({"-wvid"});
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.output, std::string(kBanner) +
                                 "Processing Video File \"subtitles/subs01.mix\".\n"
                                 "Unable to create file \"talv01.vid\" for writing!\nAborting!");
}

// A write that fails part way (the disk filled up): the half-written file is removed.
TEST_F(RemixLoop, VidFileThatCannotBeWrittenIsRemovedAndStopsTheRun) {
    struct FullDisk : DelegatingPlatform {
        WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
            // Half of the data really goes to disk before the error is returned, so there is a
            // partial file for the remix to remove. Should that first write fail by itself, its
            // own code is passed on.
            if (WinError code = m_inner.write_file(file, bytes.first(bytes.size() / 2))) {
                return code;
            }
            return kErrorDiskFull;
        }
    };
    single_row(2);
    FullDisk full;
    PlatformOverride use(full);
    const auto result = run({"-wvid"});
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.output, std::string(kBanner) +
                                 "Processing Video File \"subtitles/subs01.mix\".\n"
                                 "Unable to write file \"talv01.vid\"!\nAborting!");
    EXPECT_FALSE(std::filesystem::exists(folder().work() / "talv01.vid"));
}

#if defined(__linux__)
// A device is not a file the remix may create: refused before any write.
TEST_F(RemixLoop, VidFileLinkedToADeviceIsNotCreated) {
    single_row(2);
    // On Linux, writes to /dev/full fail for lack of space. The expected message is therefore
    // about creating the file: one about writing would mean that the device had been opened and
    // written to.
    std::filesystem::create_symlink("/dev/full", folder().work() / "talv01.vid");
    const auto result = run({"-wvid"});
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.output, std::string(kBanner) +
                                 "Processing Video File \"subtitles/subs01.mix\".\n"
                                 "Unable to create file \"talv01.vid\" for writing!\nAborting!");
    // The device must still be there, so clearing up after the refusal must not have followed the
    // link and removed it.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}
#endif

TEST(RemixSummary, SizeChangeRoundsUpToWholeMegabytes) {
    struct Case {
        std::uint32_t total;
        int megabytes;
    };
    // The change is printed without a sign, so one sector less and one sector more both give 1.
    // Exactly 1 MB less stays at 1, and one further sector makes it 2.
    const Case cases[] = {
        {223840256, 0},
        {223840256 - 2048, 1},
        {223840256 + 2048, 1},
        {223840256 - 0x100000, 1},
        {223840256 - 0x100000 - 2048, 2},
    };
    for (const Case& c : cases) {
        OutputCapture capture;
        print_remix_summary(c.total, kOldVideoAreaAtStart, kNewVideoAreaAtStart);
        char line[64];
        std::snprintf(line, sizeof line, "Size changed by %d MB.\n\n", c.megabytes);
        EXPECT_NE(capture.text().find(line), std::string::npos) << c.total;
    }
    VideoArea old_area = kOldVideoAreaAtStart;
    VideoArea new_area = kNewVideoAreaAtStart;
    // Sectors in use are counted from an area's start to its next free address, so moving next by
    // 100 and 6004 sectors stands in for a finished run.
    old_area.next = 0x129000 + 2048 * 100;
    new_area.next = 0x15C46000 + 2048 * 6004;
    OutputCapture capture;
    // 6104 sectors are 12500992 bytes, which is 211339264 less than the original. That is about
    // 201.5 MB and rounds up to 202.
    print_remix_summary(2048 * 6104, old_area, new_area);
    EXPECT_EQ(capture.text(),
              "Original  video data takes up 223840256 bytes (109297 sectors).\n"
              "Subtitled video data takes up  12500992 bytes ( 6104 sectors).\n"
              "Size changed by 202 MB.\n\n"
              "Old video area in ISO - using    100 sectors out of 109297 sectors.\n"
              "New video area in ISO - using   6004 sectors out of   6004 sectors.\n\n");
}

}  // namespace
}  // namespace talv
