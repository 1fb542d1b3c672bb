/*
 * Drives the frame merger over small videos and MIX files built in memory and compares the stream,
 * the frame sizes and the printed messages with an independent model. A MergeFixture holds each
 * frame as chunk lists and as bytes: a test that changes the lists must call rebuild() before
 * merging, while a test that damages the bytes does so after the last rebuild(). run_merge then
 * merges into a guarded buffer filled with 0xEE and captures the output. One table of faults
 * serves both the message test and the test of merging for sizes alone. The last tests hold merges
 * shared out to threads against the same merge done in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <span>
#include <numeric>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "mix/frames/frame_sizes.h"

namespace talv {
namespace {

using test::Bytes;
using test::Chunks;
using test::MergeFixture;
using test::MergeRun;
using test::Mode;
using test::run_merge;

// GoogleTest makes a new object of this class for each test, so frame sizes, and a refusal to
// allocate set in one test, do not reach the next. Within a test the same FrameSizes goes through
// every run_merge() call, which also tries reuse after earlier merges, longer, shorter or failed.
class FrameMerger : public ::testing::Test {
protected:
    // Copies the sizes out of the view, so that a test can keep them across a later merge into the
    // same FrameSizes and compare before with after.
    std::vector<std::uint32_t> sizes_now() const {
        const auto view = sizes.view();
        return {view.begin(), view.end()};
    }
    FrameSizes sizes;
};

// The same copy for a FrameSizes local to a test, used where two merges must not share one size
// array.
std::vector<std::uint32_t> sizes_of(const FrameSizes& sizes) {
    const auto view = sizes.view();
    return {view.begin(), view.end()};
}

const char* mode_name(Mode mode) { return mode == Mode::m0 ? "-m0" : mode == Mode::m1 ? "-m1" : "-m2"; }

// The expected stream comes from model_frame(), which builds every frame from the chunk lists
// without calling the merger. One frame and four are tried, so that both a lone frame and the step
// from one frame to the next are covered.
TEST_F(FrameMerger, EachModeRebuildsEveryFrame) {
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        for (int frames : {1, 4}) {
            SCOPED_TRACE(testing::Message() << mode_name(mode) << ", " << frames << " frames");
            const MergeFixture f(mode, frames);
            const MergeRun run = run_merge(sizes, f);
            ASSERT_EQ(run.result, frames) << run.output;
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(run.stream, f.expected_stream());
            std::vector<std::uint32_t> expected_sizes;
            for (const Bytes& frame : f.expected_frames()) {
                expected_sizes.push_back(static_cast<std::uint32_t>(frame.size()));
            }
            EXPECT_EQ(sizes_now(), expected_sizes);
            EXPECT_EQ(sizes.nFrameSizes, frames);
            const auto view = sizes.view();
            // Each size counts the whole frame: the 4 header bytes, the picture and the sound. The
            // sizes must therefore add up to the stream with nothing left over between frames.
            EXPECT_EQ(std::accumulate(view.begin(), view.end(), std::size_t{0}), run.stream.size());
        }
    }
}

TEST_F(FrameMerger, RealisticFramesInEachMode) {
    // 13 rows of about 1.5 KB: frames of 20 KB or so, as in the game's videos.
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        SCOPED_TRACE(mode_name(mode));
        const MergeFixture f(mode, 3, 1400);
        const MergeRun run = run_merge(sizes, f);
        ASSERT_EQ(run.result, 3) << run.output;
        EXPECT_EQ(run.stream, f.expected_stream());
    }
}

// With both options set the run must act as -m1. The data tells the modes apart: the 1st MIX has 2
// rows per frame and the 2nd is empty, whereas -m2 needs at least 11 rows of the 1st and a section
// list in the 2nd, so choosing -m2 would fail here.
TEST_F(FrameMerger, SubsOnlyModeIsTestedFirst) {
    MergeFixture f(Mode::m1, 2);
    MixOptions options;
    options.bMergeSubsOnly = 1;
    options.bMergeSecondMix = 1;
    std::uint8_t work[4096];
    OutputCapture capture;
    const MergedVideo merged =
        merge_video_frames(work, {f.video, f.mix1, {}, 2, selected_merge_mode(options)}, sizes);
    ASSERT_EQ(merged.frames, 2);
    EXPECT_EQ(Bytes(work, merged.stream_end), f.expected_stream());
}

// When the two length fields add up to 140 the merged picture ends with the second row twice, and
// the first is dropped. 60+80, 80+60 and 70+70 all meet the rule, so only the sum counts and not
// the single lengths; 70+71 = 141 keeps both rows.
TEST_F(FrameMerger, SubtitleRowsAddingUpTo140GiveTheSecondTwice) {
    struct Case {
        std::uint16_t first_length;
        std::uint16_t second_length;
        bool twice;
    };
    // clang-format off
    const Case cases[] = {
        {60, 80, true},
        {80, 60, true},
        {70, 70, true},
        {70, 71, false},
        { 2,  2, false},
    };
    // clang-format on
    for (Mode mode : {Mode::m1, Mode::m2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << mode_name(mode) << " " << c.first_length << "+"
                                            << c.second_length);
            MergeFixture f(mode, 1);
            // A chunk's length field counts its own two bytes, so a row with length 60 carries 58
            // data bytes. The fill bytes 0x11 and 0x22 show which of the two rows ended up in the
            // picture.
            const Bytes a = standin::make_chunk(0xFFF8, Bytes(c.first_length - 2u, 0x11));
            const Bytes b = standin::make_chunk(0xFFF8, Bytes(c.second_length - 2u, 0x22));
            // The subtitle rows come from the 1st MIX in -m1 and from the 2nd in -m2, so the pair
            // under test has to go into a different list for each mode.
            Chunks& subs = mode == Mode::m1 ? f.mix1_rows[0] : f.mix2_rows[0];
            subs = {a, b};
            // The constructor has already built the MIX bytes from the old rows; without this call
            // the merger would still read those.
            f.rebuild();
            const MergeRun run = run_merge(sizes, f);
            ASSERT_EQ(run.result, 1) << run.output;
            // The picture's last rows: B, B or A, B.
            Bytes tail = c.twice ? b : a;
            tail.insert(tail.end(), b.begin(), b.end());
            // The stream holds one frame and a frame ends with its sound, so the picture stops as
            // many bytes before the end as the sound has. The two subtitle rows are the last thing
            // in the picture in both modes.
            const std::size_t picture_end = run.stream.size() - f.sounds[0].size();
            ASSERT_GE(picture_end, tail.size());
            EXPECT_EQ(Bytes(run.stream.begin() + static_cast<std::ptrdiff_t>(picture_end - tail.size()),
                            run.stream.begin() + static_cast<std::ptrdiff_t>(picture_end)),
                      tail);
            EXPECT_EQ(run.stream, f.expected_stream());
        }
    }
}

// One fault, the mode it is tried in, and the exact output.
struct FaultCase {
    const char* name;
    Mode mode;
    // Damages a fixture that is already built. The changes are made to the bytes of video, mix1 or
    // mix2, and a rebuild() afterwards would undo them.
    std::function<void(MergeFixture&)> fault;
    // A function of the fixture and not a fixed string, because some messages quote the offset of
    // a track frame, which depends on the sizes of the frames before it.
    std::function<std::string(const MergeFixture&)> output;
    int frames = -1;  // frame count given to the merger; -1: the fixture's
};

std::string text(const char* s) { return s; }

// at() checks the offset, so a wrong offset in a fault throws and does not write outside the
// buffer.
void set_byte(Bytes& bytes, std::size_t at, std::uint8_t value) { bytes.at(at) = value; }

// Gives offsets the form they have in the merger's messages: eight lower-case digits with leading
// zeros, so 64 becomes 0x00000040. The text takes 11 bytes with its end mark and fits the buffer.
std::string hex8(std::size_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value));
    return buffer;
}

// Puts one entry of type 4 between the entries of frame 0 and frame 1. Frame 0's three entries
// take bytes 52 to 63, so the extra one lies at 64 = 0x40, and the three types read from there are
// 4, 3, 1, as the expected message says. The list of frames must not be empty.
Bytes with_type4_between_frames(const std::vector<Chunks>& frames) {
    standin::MixBuilder builder(static_cast<std::uint8_t>(frames[0].size()));
    const Bytes skip1 = {0x51, 0x52, 0x53};
    const Bytes skip2 = {0x61, 0x62};
    builder.add_frame(frames[0], skip1, skip2);
    builder.add_entry(0x9999, 4);
    for (std::size_t i = 1; i < frames.size(); ++i) builder.add_frame(frames[i], skip1, skip2);
    return builder.bytes();
}

// The MIX picture entry of frame i.
std::size_t picture_entry(int i) { return 52 + 12 * static_cast<std::size_t>(i); }

// Each fault is written for a fixture of two frames, which is what both tests using this table
// build; several touch frame 1 or cut the end of frame 1. The table is made once, on the first
// call, and handed out by reference.
const std::vector<FaultCase>& fault_cases() {
    // Several faults keep other sums intact so that just one check can object. "Picture size off
    // by 2" takes the 2 bytes from the next section's size, and "track chunk past its picture"
    // moves one byte from the picture size to the sound size, so the frame's total stays the same.
    // "2nd MIX frame data cut" removes 3 + 5 bytes: the last 5 are the skipped sections of 3 and 2
    // bytes, whose loss alone does no harm, and the other 3 belong to the picture. A section size
    // with high byte 0x7F is at least 32,512 bytes, far past the file's end.
    static const std::vector<FaultCase> cases = {
        {"video table frames 0", Mode::m0, [](MergeFixture&) {},
         [](const MergeFixture&) { return text("Video table gives 0 frames for this video!\nAborting!\n"); }, 0},
        {"1st MIX one frame more", Mode::m1, [](MergeFixture& f) { f.mix1 = MergeFixture::mix_file({f.mix1_rows[0], f.mix1_rows[1], f.mix1_rows[1]}); },
         [](const MergeFixture&) { return text("Original ISO video contains    2 frames, 1st MIX file contains    3 frames.\n"); }},
        {"2nd MIX one frame less", Mode::m2, [](MergeFixture& f) { f.mix2 = MergeFixture::mix_file({f.mix2_rows[0]}); },
         [](const MergeFixture&) { return text("Original ISO video contains    2 frames, 2nd MIX file contains    1 frames.\n"); }},
        {"1st MIX list without end", Mode::m0, [](MergeFixture& f) { f.mix1.resize(picture_entry(2)); },
         [](const MergeFixture&) { return text("Section list of 1st MIX file runs past the end of the file!\nAborting!\n"); }},
        {"2nd MIX list without end", Mode::m2, [](MergeFixture& f) { f.mix2.resize(40); },
         [](const MergeFixture&) { return text("Section list of 2nd MIX file runs past the end of the file!\nAborting!\n"); }},
        {"1st MIX chunk count above 16", Mode::m0, [](MergeFixture& f) { set_byte(f.mix1, 37, 17); },
         [](const MergeFixture&) { return text("1st MIX file has 17 JPEG chunks per frame, expected 13 to 16!\nAborting!\n"); }},
        {"-m0 needs 13", Mode::m0, [](MergeFixture& f) { set_byte(f.mix1, 37, 12); },
         [](const MergeFixture&) { return text("1st MIX file has 12 JPEG chunks per frame, expected 13 to 16!\nAborting!\n"); }},
        {"-m2 needs 11 of the 1st", Mode::m2, [](MergeFixture& f) { set_byte(f.mix1, 37, 10); },
         [](const MergeFixture&) { return text("1st MIX file has 10 JPEG chunks per frame, expected 11 to 16!\nAborting!\n"); }},
        {"-m2 needs 2 of the 2nd", Mode::m2, [](MergeFixture& f) { set_byte(f.mix2, 37, 1); },
         [](const MergeFixture&) { return text("2nd MIX file has 1 JPEG chunks per frame, expected 2 to 16!\nAborting!\n"); }},
        {"-m1 needs 2", Mode::m1, [](MergeFixture& f) { set_byte(f.mix1, 37, 0); },
         [](const MergeFixture&) { return text("1st MIX file has 0 JPEG chunks per frame, expected 2 to 16!\nAborting!\n"); }},
        {"1st MIX type 4 between frames", Mode::m0, [](MergeFixture& f) { f.mix1 = with_type4_between_frames(f.mix1_rows); },
         [](const MergeFixture&) { return text("Unexpected section type in 1st MIX file header at offset 0x00000040!\n"
                                               "Expected section types 3,1,2 but got types 4,3,1.\nAborting!\n"); }},
        {"2nd MIX types swapped", Mode::m2, [](MergeFixture& f) { set_byte(f.mix2, picture_entry(0) + 6, 2); set_byte(f.mix2, picture_entry(0) + 10, 1); },
         [](const MergeFixture&) { return text("Unexpected section type in 2nd MIX file header at offset 0x00000034!\n"
                                               "Expected section types 3,1,2 but got types 3,2,1.\nAborting!\n"); }},
        {"1st MIX frame past the file", Mode::m0, [](MergeFixture& f) { set_byte(f.mix1, picture_entry(1) + 1, 0x7F); },
         [](const MergeFixture&) { return text("Frame 1 of 1st MIX file runs past the end of the file!\nAborting!\n"); }},
        {"2nd MIX frame data cut", Mode::m2, [](MergeFixture& f) { f.mix2.resize(f.mix2.size() - 3 - 5); },
         [](const MergeFixture&) { return text("Frame 1 of 2nd MIX file runs past the end of the file!\nAborting!\n"); }},
        {"1st MIX chunk trailer", Mode::m2, [](MergeFixture& f) { set_byte(f.mix1, 2048 + f.mix1_rows[0][0].size() - 1, 1); },
         [](const MergeFixture&) { return text("Unexpected data at end of JPEG chunk!\n"); }},
        {"1st MIX picture size off by 2", Mode::m1, [](MergeFixture& f) { f.mix1[picture_entry(0)] += 2; f.mix1[picture_entry(0) + 4] -= 2; },
         [](const MergeFixture&) { return text("Size of JPEG data does not match the frame's header!\n"); }},
        {"track sound size 0", Mode::m0, [](MergeFixture& f) { const std::size_t at = f.track_frame_at(1); set_byte(f.video, at + 2, 0); set_byte(f.video, at + 3, 0); },
         [](const MergeFixture& f) { return "\nUnexpected lack of ISO data at " + hex8(f.track_frame_at(1)) + "!\n"; }},
        {"track picture size 0", Mode::m1, [](MergeFixture& f) { set_byte(f.video, 0, 0); set_byte(f.video, 1, 0); },
         [](const MergeFixture&) { return text("\nUnexpected lack of ISO data at 0x00000000!\n"); }},
        {"track row 0 of type fff8", Mode::m1, [](MergeFixture& f) { set_byte(f.video, f.track_row_at(1, 0) + 1, 0xF8); },
         [](const MergeFixture& f) { return "\nUnexpected JPEG data type at " + hex8(f.track_frame_at(1) + 4) + "!\n"; }},
        {"track row 1 of type ffff", Mode::m1, [](MergeFixture& f) { set_byte(f.video, f.track_row_at(1, 1) + 1, 0xFF); },
         [](const MergeFixture&) { return text("merge_jpeg_row - 2nd line of data is wrong type!\n"); }},
        {"track row 1 of type ffff is fine in -m0", Mode::m0, [](MergeFixture& f) { set_byte(f.video, f.track_row_at(1, 1) + 1, 0xFF); set_byte(f.video, f.track_row_at(0, 4), 0x12); },
         [](const MergeFixture&) { return text("Unexpected JPEG chunk type 0x12f8!\n"); }},
        {"track chunk past its picture", Mode::m2, [](MergeFixture& f) { const std::size_t at = f.track_frame_at(0); f.video[at] = static_cast<std::uint8_t>(f.video[at] - 1); f.video[at + 2] += 1; },
         [](const MergeFixture&) { return text("Size of JPEG data does not match the frame's header!\n"); }},
        {"track frame past its window", Mode::m1, [](MergeFixture& f) { f.video.resize(f.video.size() - 1); },
         [](const MergeFixture& f) { return "\nISO video frame at " + hex8(f.track_frame_at(1)) + " runs past the end of the video's window!\n"; }},
        {"track frame header past its window", Mode::m0, [](MergeFixture& f) { f.video.resize(f.track_frame_at(1) + 3); },
         [](const MergeFixture& f) { return "\nISO video frame at " + hex8(f.track_frame_at(1)) + " runs past the end of the video's window!\n"; }},
    };
    return cases;
}

// Every fault must give the same three results: a count of -1, a cleared stream end, and exactly
// the one expected text, so a second message after the first would fail the test too.
TEST_F(FrameMerger, EachFaultFailsWithItsMessage) {
    for (const FaultCase& c : fault_cases()) {
        SCOPED_TRACE(c.name);
        MergeFixture f(c.mode, 2);
        c.fault(f);
        const MergeRun run = run_merge(sizes, f, test::kAmpleRoom, c.frames);
        EXPECT_EQ(run.result, -1);
        EXPECT_TRUE(run.end_cleared);
        // The fixture is already damaged here, but the offsets in the message still come out
        // right: track_frame_at() and track_row_at() add up the chunk lists and never read the
        // damaged bytes.
        EXPECT_EQ(run.output, c.output(f));
    }
}

TEST_F(FrameMerger, FrameEntriesPastTheEndOfTheFileFail) {
    // One picture entry, then the end: N = 1, but frame 0's three entries need bytes 52-63.
    Bytes mix(52, 0x00);
    mix[37] = 2;                                        // chunks per frame
    mix.insert(mix.end(), {0x0C, 0x00, 0x03, 0x00,      // picture section, 12 bytes
                           0x00, 0x00, 0x05, 0x00});    // end of the list: the file ends here
    const MergeFixture f(Mode::m1, 1);
    // The list has one picture entry and the run asks for one frame, so the frame counts agree and
    // the chunk count of 2 is enough for -m1. What fails is reading frame 0's three entries: the
    // file is 60 bytes long and they would need 64. The message gives where they start, 52 = 0x34.
    const MergeRun run = run_merge(sizes, f, test::kAmpleRoom, 1, nullptr, &mix);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, "Unexpected end of 1st MIX file header at offset 0x00000034!\nAborting!\n");
}

// The sum of the two length fields wraps at 16 bits: 65,535 + 141 = 65,676, which leaves 140, so
// the second row must come out twice. Here copy_subtitle_rows() is called directly; it returns the
// end of what it wrote, or nullptr after a message when the rows do not fit before the limit.
TEST_F(FrameMerger, SubtitleRuleSumsLengthFieldsIn16Bits) {
    const Bytes a = standin::make_chunk(0xFFF8, Bytes(0xFFFF - 2, 0x11));  // L = 0xFFFF
    const Bytes b = standin::make_chunk(0xFFF8, Bytes(141 - 2, 0x22));     // L = 141: sum 0x1008C
    // Holds exactly two copies of the second row and 8 bytes more, which must stay 0xEE. The first
    // row is over 65,000 bytes long, so copying it by mistake could not fit before the limit.
    Bytes out(2 * b.size() + 8, 0xEE);
    OutputCapture capture;
    std::uint8_t* end = copy_subtitle_rows(a.data(), b.data(), out.data(), out.data() + 2 * b.size());
    ASSERT_EQ(end, out.data() + 2 * b.size());
    Bytes twice = b;
    twice.insert(twice.end(), b.begin(), b.end());
    EXPECT_EQ(Bytes(out.data(), end), twice);
    EXPECT_EQ(out[2 * b.size()], 0xEE);
    // One byte short for the second copy.
    EXPECT_EQ(copy_subtitle_rows(a.data(), b.data(), out.data(), out.data() + 2 * b.size() - 1), nullptr);
    // The capture covers both calls, so this also shows that the first, successful call printed
    // nothing.
    EXPECT_EQ(capture.text(), "No buffer space for merged picture data!\nAborting!\n");
}

// The frame counts are compared before any output. A mismatch must leave the work buffer as it was
// and keep the sizes of the previous successful merge, so that a caller still finds the last good
// list.
TEST_F(FrameMerger, CountMismatchWritesNothingAndKeepsTheLastSizes) {
    const MergeFixture good(Mode::m0, 2);
    ASSERT_EQ(run_merge(sizes, good).result, 2);
    const std::vector<std::uint32_t> before = sizes_now();
    const MergeFixture three(Mode::m0, 3);
    // Asks for 2 frames while the video and the MIX file hold 3. The room is given as a fixed 4096
    // so that the whole work area can be compared with its fill.
    const MergeRun run = run_merge(sizes, three, 4096, 2);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, "Original ISO video contains    2 frames, 1st MIX file contains    3 frames.\n");
    EXPECT_EQ(run.work, Bytes(4096, 0xEE));
    EXPECT_EQ(sizes_now(), before);
}

// -m1 takes the frame bits from the first 130 data bytes of the track's row 0, so a shorter row
// cannot be merged and must be refused.
TEST_F(FrameMerger, ShortFirstRowFailsInSubsOnlyMode) {
    MergeFixture f(Mode::m1, 1);
    f.track[0][0] = standin::make_chunk(0xFFFF, Bytes(100, 0x33));  // 100 < 130 frame-bit bytes
    f.rebuild();
    const MergeRun run = run_merge(sizes, f);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, "merge_jpeg_row - 1st line of data is too short!\n");
    // The other modes never merge track rows.
    MergeFixture m0(Mode::m0, 1);
    // The same short row in the track does no harm in -m0, which takes all 13 rows from the MIX
    // file.
    m0.track[0][0] = f.track[0][0];
    m0.rebuild();
    EXPECT_EQ(run_merge(sizes, m0).result, 1);
}

// The flag makes FrameSizes turn down the array, which stands in for a machine out of memory. The
// merge must fail with its own message and leave an empty view.
TEST_F(FrameMerger, FrameSizeArrayThatCannotBeAllocatedFails) {
    const MergeFixture f(Mode::m1, 2);
    sizes.bRefuseAllocation = true;
    const MergeRun run = run_merge(sizes, f);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.output, "Cannot allocate memory for the frame sizes.\nAborting!\n");
    EXPECT_TRUE(sizes.view().empty());
}

// A frame header holds the picture size in 16 bits, so a merged picture above 65,535 bytes must
// fail even though each input fits its own size field. In -m2 the 11 rows of 5,000 data bytes with
// subtitle rows of 20 and 15,000 already hold 70,020 data bytes.
TEST_F(FrameMerger, PictureBeyondItsSizeFieldFails) {
    // -m1: a row of 0x01 0xFE pairs grows by half when merged; -m2: the rows of two files.
    MergeFixture m1(Mode::m1, 1);
    Bytes raw;
    // Merging puts one bit in front of this row and so shifts it by one. Each pair 0x01 0xFE then
    // becomes 0x00 0xFF, and the 0xFF needs a stuffed 0x00 after it: 3 bytes from 2. The 42,000
    // bytes here grow to about 63,000, and the ten track rows kept after them take the picture
    // over the limit.
    for (int i = 0; i < 21000; ++i) raw.insert(raw.end(), {0x01, 0xFE});
    m1.track[0][1] = standin::make_chunk(0xFFF8, raw);
    for (int row = 2; row <= 12; ++row) m1.track[0][static_cast<std::size_t>(row)] = standin::make_chunk(0xFFF8, Bytes(300, 0x10));
    m1.rebuild();
    MergeFixture m2(Mode::m2, 1);
    for (int row = 0; row <= 12; ++row) m2.mix1_rows[0][static_cast<std::size_t>(row)] = standin::make_chunk(0xFFF8, Bytes(5000, 0x20));
    m2.mix1_rows[0].resize(11);  // 11 chunks: 55110 bytes, a valid MIX picture section
    m2.mix2_rows[0] = {standin::make_chunk(0xFFF8, Bytes(20, 0x44)), standin::make_chunk(0xFFF8, Bytes(15000, 0x45))};
    m2.rebuild();
    for (const MergeFixture* f : {&m1, &m2}) {
        SCOPED_TRACE(mode_name(f->mode));
        // The model has no upper limit, so its frame less the 4 header bytes and the sound gives
        // the true picture size, the number the message must quote.
        const std::size_t picture = f->expected_frames()[0].size() - 4 - f->sounds[0].size();
        // Makes sure the data really passes the limit; otherwise the failure expected below would
        // prove nothing.
        ASSERT_GT(picture, 0xFFFFu);
        const MergeRun run = run_merge(sizes, *f);
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.output, "Merged picture of frame 0 takes " + std::to_string(picture) +
                                  " bytes, more than a frame can hold!\nAborting!\n");
    }
}

// Every room from 0 to the whole stream: a picture or sound message exactly where that part
// of a frame no longer fits, success at the full size, and never a byte past the end.
TEST_F(FrameMerger, WorkBufferRoomIsCheckedBeforeEveryRowAndTheSound) {
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        SCOPED_TRACE(mode_name(mode));
        const MergeFixture f(mode, 2);
        const std::vector<Bytes> frames = f.expected_frames();
        const Bytes stream = f.expected_stream();
        // Each room gets a new buffer with guard bytes on both sides, which run_merge() checks, so
        // a single byte written past the room fails the test at the exact length where it happens.
        for (std::size_t room = 0; room <= stream.size(); ++room) {
            SCOPED_TRACE(room);
            const MergeRun run = run_merge(sizes, f, room);
            if (room == stream.size()) {
                EXPECT_EQ(run.result, 2) << run.output;
                EXPECT_EQ(run.stream, stream);
                continue;
            }
            std::size_t frame_start = 0;
            std::string expected;
            // Walks the frames to find the first part that does not fit. With a first frame of F
            // bytes and 24 bytes of sound, rooms 0 to F-25 give the picture message, rooms F-24 to
            // F-1 the sound message, and from F on the search moves to the second frame.
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const std::size_t picture_end = frame_start + frames[i].size() - f.sounds[i].size();
                if (room < picture_end) {
                    expected = "No buffer space for merged picture data!\nAborting!\n";
                    break;
                }
                frame_start += frames[i].size();
                if (room < frame_start) {
                    expected = "No buffer space for merged sound data!\nAborting!\n";
                    // The picture was written, header included.
                    const std::size_t at = frame_start - frames[i].size();
                    EXPECT_EQ(Bytes(run.work.begin() + static_cast<std::ptrdiff_t>(at),
                                    run.work.begin() + static_cast<std::ptrdiff_t>(picture_end)),
                              Bytes(frames[i].begin(), frames[i].end() - static_cast<std::ptrdiff_t>(f.sounds[i].size())));
                    break;
                }
            }
            EXPECT_EQ(run.result, -1);
            EXPECT_EQ(run.output, expected);
        }
    }
}

// A merge for sizes alone stores nothing, yet ends, fails and sizes every frame as the merge
// that stores: for each mode, at every room, and for each fault.
TEST_F(FrameMerger, SizesOnlyMatchTheStoringMergeAndWriteNothing) {
    // Runs the same merge twice, once storing and once for sizes alone. Each run has its own
    // FrameSizes, so the second cannot pass by showing what the first left behind. The counted
    // stream can be compared by length only, as its bytes are still the buffer's fill.
    auto expect_alike = [](const MergeFixture& f, std::size_t room, int frames) {
        FrameSizes stored_sizes;
        FrameSizes counted_sizes;
        const MergeRun stored = run_merge(stored_sizes, f, room, frames);
        const MergeRun counted = run_merge(counted_sizes, f, room, frames, nullptr, nullptr,
                                           nullptr, RowOutput::kSizesOnly);
        EXPECT_EQ(counted.result, stored.result);
        EXPECT_EQ(counted.output, stored.output);
        EXPECT_EQ(counted.end_cleared, stored.end_cleared);
        EXPECT_EQ(counted.stream.size(), stored.stream.size());
        const auto as_vector = [](std::span<const std::uint32_t> v) {
            return std::vector<std::uint32_t>(v.begin(), v.end());
        };
        EXPECT_EQ(as_vector(counted_sizes.view()), as_vector(stored_sizes.view()));
        // Every byte of the work area must still be 0xEE, which shows that nothing was stored,
        // also on the way to a failure.
        EXPECT_EQ(std::count(counted.work.begin(), counted.work.end(), 0xEE),
                  static_cast<std::ptrdiff_t>(counted.work.size()))
            << "a byte of the work buffer was written";
    };
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        SCOPED_TRACE(mode_name(mode));
        const MergeFixture f(mode, 2);
        const std::size_t whole = f.expected_stream().size();
        // Goes 64 bytes past the size needed, so that success with room to spare is compared as
        // well as success at the exact fit.
        for (std::size_t room = 0; room <= whole + 64; ++room) {
            SCOPED_TRACE(room);
            expect_alike(f, room, -1);
        }
    }
    for (const FaultCase& c : fault_cases()) {
        SCOPED_TRACE(c.name);
        MergeFixture f(c.mode, 2);
        c.fault(f);
        expect_alike(f, test::kAmpleRoom, c.frames);
    }
}

// The MIX file cut at every length: the list, then each frame's picture section must be there.
TEST_F(FrameMerger, MixFileTruncatedAtEveryLength) {
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        SCOPED_TRACE(mode_name(mode));
        const MergeFixture f(mode, 2);
        // In -m2 the 2nd MIX file is the one cut, while the 1st stays whole; in the other modes
        // the 1st is cut. The expected messages name the file accordingly.
        const bool second = mode == Mode::m2;
        const Bytes& whole = second ? f.mix2 : f.mix1;
        const std::vector<Chunks>& rows = second ? f.mix2_rows : f.mix1_rows;
        const char* which = second ? "2nd" : "1st";
        // The list ends after the 52 header bytes, three 4-byte entries for each of the two
        // frames, and the 4-byte end entry: 52 + 24 + 4 = 80. Any shorter file cannot hold the
        // whole list.
        const std::size_t list_end = 52 + 12 * 2 + 4;
        std::size_t picture_end[2];
        std::size_t at = 2048;
        for (int i = 0; i < 2; ++i) {
            for (const Bytes& chunk : rows[i]) at += chunk.size();
            picture_end[i] = at;
            at += 3 + 2;  // the skipped sections
        }
        // Checks that the offsets added up here agree with the file the builder made; if the
        // layout changed, the ranges below would be wrong.
        ASSERT_EQ(at, whole.size());
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const MergeRun run = run_merge(sizes, f, test::kAmpleRoom, -1, nullptr, second ? nullptr : &cut,
                                           second ? &cut : nullptr);
            std::string expected;
            // The list is checked first, then each frame's picture in order. Lengths 0 to 79 fail
            // on the list, up to the end of frame 0's picture on frame 0, and up to the end of
            // frame 1's picture on frame 1. The last 5 lengths cut only sections the merger skips,
            // so those merges succeed.
            if (length < list_end) {
                expected = std::string("Section list of ") + which +
                           " MIX file runs past the end of the file!\nAborting!\n";
            } else if (length < picture_end[0]) {
                expected = std::string("Frame 0 of ") + which + " MIX file runs past the end of the file!\nAborting!\n";
            } else if (length < picture_end[1]) {
                expected = std::string("Frame 1 of ") + which + " MIX file runs past the end of the file!\nAborting!\n";
            }
            if (expected.empty()) {
                // Only the last frame's skipped sections are cut: nothing read is missing.
                EXPECT_EQ(run.result, 2) << run.output;
                EXPECT_EQ(run.stream, f.expected_stream());
            } else {
                EXPECT_EQ(run.result, -1);
                EXPECT_EQ(run.output, expected);
            }
        }
    }
}

// Unlike the MIX files, the track video has no tail that may be cut: a frame needs its header,
// picture and sound, so every shorter length fails.
TEST_F(FrameMerger, TrackVideoTruncatedAtEveryLength) {
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        SCOPED_TRACE(mode_name(mode));
        const MergeFixture f(mode, 2);
        for (std::size_t length = 0; length < f.video.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(f.video.begin(), f.video.begin() + static_cast<std::ptrdiff_t>(length));
            const MergeRun run = run_merge(sizes, f, test::kAmpleRoom, -1, &cut);
            // A window that ends exactly where frame 1 starts holds all of frame 0, so the message
            // names frame 1, whose header is the first thing not there.
            const std::size_t frame = length < f.track_frame_at(1) ? 0 : f.track_frame_at(1);
            EXPECT_EQ(run.result, -1);
            EXPECT_EQ(run.output, "\nISO video frame at " + hex8(frame) +
                                      " runs past the end of the video's window!\n");
        }
    }
}

TEST_F(FrameMerger, TrackWindowMayHoldMoreThanTheVideo) {
    // The window reaches past the video's last frame; the merger reads only the frames it is given.
    MergeFixture f(Mode::m1, 2);
    f.video.insert(f.video.end(), 5000, 0xAB);
    const MergeRun run = run_merge(sizes, f);
    ASSERT_EQ(run.result, 2) << run.output;
    EXPECT_EQ(run.stream, f.expected_stream());
}

// pad_video_stream() takes the buffer's start, the end of its room and the end of the stream, and
// returns the new end on the next multiple of 2048. A stream of 2049 bytes gets 2047 zeros and
// ends at 4096; one already on a boundary, an empty one included, is left as it is.
TEST_F(FrameMerger, PaddingFillsTheLastSectorWithZeros) {
    std::vector<std::uint8_t> work(3 * 2048 + 16, 0xEE);
    std::uint8_t* start = work.data();
    OutputCapture capture;
    struct Case {
        std::size_t length;
        std::size_t room;
        std::size_t padded;  // 0: fails
    };
    // clang-format off
    const Case cases[] = {
        {   0, 4096,    0 + 0},
        {2048, 2048, 2048},      // already whole: no padding, fits at the very end
        {2049, 4096, 4096},
        {4095, 4096, 4096},
        {2049, 4095,    0},      // one byte of room short
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The case before may have left zeros in the buffer, which would pass for padding written
        // now.
        std::fill(work.begin(), work.end(), 0xEE);
        std::uint8_t* end = pad_video_stream(start, start + c.room, start + c.length);
        // A padded length of 0 marks a failure, except for the empty stream, where 0 is the right
        // answer.
        if (c.padded == 0 && c.length != 0) {
            EXPECT_EQ(end, nullptr);
            EXPECT_EQ(capture.take(), "No buffer space for padding the merged video!\nAborting!\n");
            // On failure no padding is written at all, not even the part that would have fitted.
            EXPECT_EQ(work[c.length], 0xEE);
            continue;
        }
        ASSERT_EQ(end, start + c.padded);
        for (std::size_t i = c.length; i < c.padded; ++i) EXPECT_EQ(work[i], 0x00) << i;
        // The byte right after the padding must be untouched. The buffer is larger than any room
        // in the table, so this read stays inside it.
        EXPECT_EQ(work[c.padded], 0xEE);
        EXPECT_EQ(capture.take(), "");
    }
}

// Where frame i's picture starts in a MIX file of the fixture (data from 2048, each frame's
// picture followed by its two skip sections of 3 and 2 bytes).
std::size_t mix_frame_at(const std::vector<Chunks>& frames, int i) {
    std::size_t at = 2048;
    for (int k = 0; k < i; ++k) {
        for (const Bytes& row : frames[static_cast<std::size_t>(k)]) at += row.size();
        at += 5;
    }
    return at;
}

// Shared out to threads, the merge gives what the merge in order gives: the stream, the sizes,
// the one message of the first failing frame (whichever thread's share it lies in, and when a
// later share fails too), at every thread count and for sizes alone, on threads of its own or
// on one pool's threads kept from merge to merge.
TEST_F(FrameMerger, FramesSharedOutToThreadsMergeAsInOrder) {
    PartPool pool;
    constexpr int kFrames = 100;  // three shares of 32 frames or more
    struct SharedCase {
        const char* name;
        std::function<void(MergeFixture&)> fault;
        std::size_t room_short_by = 0;  // the room: the whole stream less this; 0: ample
    };
    // Clears the sound size in the frame's header, which every mode refuses.
    const auto sound_size_0 = [](MergeFixture& f, int i) {
        const std::size_t at = f.track_frame_at(i);
        set_byte(f.video, at + 2, 0);
        set_byte(f.video, at + 3, 0);
    };
    // Only -m1 objects to this type, since only -m1 merges track row 1. Each case that uses it
    // therefore adds another fault that fails in all modes. A case that also cuts the video must
    // set the type before the cut: a byte in frame 200 lies past a cut at frame 140, and
    // set_byte() would throw.
    const auto row_1_type = [](MergeFixture& f, int i) {
        set_byte(f.video, f.track_row_at(i, 1) + 1, 0xFF);
    };
    // Changes the last trailer byte of the first row of frame i. mix_frame_at() counts from 2048,
    // which is right for 100 frames because their list ends at 52 + 1,200 + 4 = 1,256; with 330
    // frames the list alone runs past 2048.
    const auto mix1_trailer = [](MergeFixture& f, int i) {
        const auto& first_row = f.mix1_rows[static_cast<std::size_t>(i)][0];
        set_byte(f.mix1, mix_frame_at(f.mix1_rows, i) + first_row.size() - 1, 1);
    };
    // The pairs of faults lie in different shares so that threads may meet the later one first;
    // the message must still be that of the earliest failing frame. In "row 1 type in the middle
    // share, sound in the last", -m1 must report frame 50 and the other modes frame 80.
    const std::vector<SharedCase> cases = {
        {"no fault", [](MergeFixture&) {}},
        {"sound size 0 in the last share", [&](MergeFixture& f) { sound_size_0(f, 90); }},
        {"sound size 0 in the first share", [&](MergeFixture& f) { sound_size_0(f, 3); }},
        {"row 1 type in the middle share, sound in the last",
         [&](MergeFixture& f) { row_1_type(f, 50); sound_size_0(f, 80); }},
        {"1st MIX trailer in the last frame",
         [&](MergeFixture& f) { mix1_trailer(f, kFrames - 1); }},
        {"1st MIX trailer in the middle, track row in the first",
         [&](MergeFixture& f) { mix1_trailer(f, 60); row_1_type(f, 20); }},
        // A frame whose size sends the frames after it astray: they must not speak first.
        {"1st MIX frame past the file",
         [](MergeFixture& f) { set_byte(f.mix1, picture_entry(40) + 1, 0x7F); }},
        {"track frame header cut",
         [](MergeFixture& f) { f.video.resize(f.track_frame_at(70) + 3); }},
        {"room short by one byte", [](MergeFixture&) {}, 1},
        {"room short by a frame", [](MergeFixture&) {}, 300},
        {"track frame header cut, then a trailer in a run after it",
         [&](MergeFixture& f) {
             mix1_trailer(f, kFrames - 1);
             f.video.resize(f.track_frame_at(80) + 3);
         }},
    };
    // More runs of 32 frames than threads, taken up in any order while the chain of frame
    // places is still being followed (the MIX trailer helper above knows 100 frames only).
    const std::vector<SharedCase> long_cases = {
        {"no fault", [](MergeFixture&) {}},
        {"sound size 0 in the last run", [&](MergeFixture& f) { sound_size_0(f, 320); }},
        {"track frame header cut in a late run",
         [](MergeFixture& f) { f.video.resize(f.track_frame_at(250) + 3); }},
        {"track frame header cut, a row type before it in a later run",
         [&](MergeFixture& f) { row_1_type(f, 200); f.video.resize(f.track_frame_at(140) + 3); }},
        {"room short by one byte", [](MergeFixture&) {}, 1},
    };
    for (const auto& [frames, table] : {std::pair{kFrames, &cases}, {330, &long_cases}}) {
        for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
            for (const SharedCase& c : *table) {
                SCOPED_TRACE(testing::Message() << frames << " frames, " << mode_name(mode) << ", "
                                                << c.name);
                MergeFixture f(mode, frames);
                c.fault(f);
                // The expected stream is built from the chunk lists, so its size does not depend
                // on the fault, and the room can be set short by an exact number of bytes.
                const std::size_t room = c.room_short_by == 0
                                             ? test::kAmpleRoom
                                             : f.expected_stream().size() - c.room_short_by;
                for (RowOutput output : {RowOutput::kStore, RowOutput::kSizesOnly}) {
                    FrameSizes in_order_sizes;
                    // The merge on one thread is the reference for all the runs below, and its own
                    // results are held against the model in the tests further up.
                    const MergeRun in_order =
                        run_merge(in_order_sizes, f, room, -1, nullptr, nullptr, nullptr, output, 1);
                    if (std::string(c.name) == "no fault") {
                        ASSERT_EQ(in_order.result, frames) << in_order.output;
                    } else {
                        // A faulty case has to fail in all three modes; if it succeeded, the
                        // comparisons below would hold without testing how failures are reported.
                        ASSERT_EQ(in_order.result, -1);
                        ASSERT_NE(in_order.output, "");
                    }
                    for (const auto& [threads, kept] :
                         {std::pair{2u, false}, {3u, false}, {8u, false}, {2u, true}, {3u, true},
                          {8u, true}}) {
                        SCOPED_TRACE(testing::Message() << threads << " threads"
                                                        << (kept ? " of the pool" : ""));
                        FrameSizes shared_sizes;
                        // The runs marked as kept all use the one pool made at the top of the
                        // test, so anything a failed merge left in it would show in the merges
                        // after it.
                        const MergeRun shared =
                            run_merge(shared_sizes, f, room, -1, nullptr, nullptr, nullptr, output,
                                      threads, kept ? &pool : nullptr);
                        EXPECT_EQ(shared.result, in_order.result);
                        EXPECT_EQ(shared.output, in_order.output);
                        EXPECT_EQ(shared.end_cleared, in_order.end_cleared);
                        EXPECT_TRUE(shared.stream == in_order.stream);
                        // Compares the whole room and not just the stream, which is empty on
                        // failure: a failed merge on threads must leave the same bytes behind as
                        // the merge in order.
                        EXPECT_TRUE(shared.work == in_order.work) << "the work buffers differ";
                        EXPECT_EQ(sizes_of(shared_sizes), sizes_of(in_order_sizes));
                    }
                }
            }
        }
    }
}

// A merge shared out leaves its stream whole in the buffer and its handing on for later:
// write() hands every byte to a thread's written() once, and says each piece is ready, in
// order, only after written() had it. On one thread nothing is left: the stream is whole at
// once and nothing is handed on. The same on one pool's threads, merge after merge.
TEST_F(FrameMerger, DeferredFramesAreWrittenPieceByPieceInOrder) {
    PartPool kept_threads;
    for (Mode mode : {Mode::m0, Mode::m1, Mode::m2}) {
        for (const auto& [threads, pool] :
             {std::pair<unsigned, PartPool*>{1u, nullptr}, {2u, nullptr}, {3u, nullptr},
              {8u, nullptr}, {2u, &kept_threads}, {3u, &kept_threads}, {8u, &kept_threads}}) {
            SCOPED_TRACE(testing::Message() << mode_name(mode) << ", " << threads << " threads"
                                            << (pool != nullptr ? " of the pool" : ""));
            // 150 frames give several runs of 32, so there is more than one piece to hand on when
            // threads are used.
            const MergeFixture f(mode, 150);
            const Bytes expected = f.expected_stream();
            std::vector<std::uint8_t> work(expected.size() + 100, 0xEE);
            DeferredFrames deferred;
            OutputCapture capture;
            const MergedVideo merged = merge_video_frames(
                work, {f.video, f.mix1, f.mix2, f.frames(),
                       selected_merge_mode(options_of(f.mode)), RowOutput::kStore, threads,
                       &deferred, pool},
                sizes);
            ASSERT_EQ(merged.frames, f.frames()) << capture.text();
            ASSERT_EQ(merged.stream_end, work.data() + expected.size());
            const bool shared = threads >= 2;
            // With two threads or more the handing on is left for write(); with one there is
            // nothing to wait for.
            EXPECT_EQ(deferred.pending(), shared);
            // Written by the merge itself, each run of frames as soon as it was sized.
            EXPECT_TRUE(Bytes(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(
                                                          expected.size())) == expected);
            // Guards the two lists below, since the callbacks given to write() may run on several
            // threads at once.
            std::mutex lock;
            std::vector<std::pair<std::size_t, std::size_t>> pieces;
            std::vector<std::size_t> ready_ends;
            deferred.write(
                [&](std::size_t begin, std::size_t end) {
                    const std::lock_guard<std::mutex> hold(lock);
                    EXPECT_TRUE(std::equal(work.begin() + static_cast<std::ptrdiff_t>(begin),
                                           work.begin() + static_cast<std::ptrdiff_t>(end),
                                           expected.begin() + static_cast<std::ptrdiff_t>(begin)))
                        << "piece " << begin << " handed over before it was written";
                    pieces.emplace_back(begin, end);
                },
                [&](const std::uint8_t* end) {
                    const std::lock_guard<std::mutex> hold(lock);
                    const auto at = static_cast<std::size_t>(end - work.data());
                    // Adds up how much of the stream below the reported end has been handed over.
                    // With pieces 0-100 and 100-250 and an end of 200, that is 100 + 100 = 200.
                    // Had the first piece not come yet, the sum would be 100 and the end was
                    // reported too early. The sum is exact only if pieces do not overlap, which is
                    // checked after write().
                    std::size_t covered = 0;
                    for (const auto& [begin, piece_end] : pieces) {
                        if (begin < at) covered += std::min(piece_end, at) - begin;
                    }
                    EXPECT_EQ(covered, at) << "ready before its pieces were written";
                    ready_ends.push_back(at);
                });
            // write() uses up what was left, so nothing may be pending after it.
            EXPECT_FALSE(deferred.pending());
            EXPECT_EQ(capture.text(), "");
            EXPECT_TRUE(Bytes(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(
                                                          expected.size())) == expected);
            // The 100 spare bytes after the stream must keep their fill through both the merge and
            // write().
            EXPECT_EQ(std::count(work.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                                 work.end(), 0xEE),
                      100);
            // On one thread write() is still called, and must return without calling either
            // function.
            if (!shared) {
                EXPECT_TRUE(pieces.empty());
                EXPECT_TRUE(ready_ends.empty());
                continue;
            }
            // Threads may hand pieces over in any order. Sorted by their start, each must begin
            // where the one before ended, which rules out both gaps and bytes handed over twice.
            std::sort(pieces.begin(), pieces.end());
            std::size_t next = 0;
            for (const auto& [begin, end] : pieces) {
                EXPECT_EQ(begin, next);
                next = end;
            }
            EXPECT_EQ(next, expected.size());
            // The ends are tested in the order they arrived, without sorting, because that order
            // is the promise: a reader may take everything up to the last end reported. The final
            // one must cover the whole stream.
            EXPECT_TRUE(std::is_sorted(ready_ends.begin(), ready_ends.end()));
            ASSERT_FALSE(ready_ends.empty());
            EXPECT_EQ(ready_ends.back(), expected.size());
        }
    }
}

}  // namespace
}  // namespace talv
