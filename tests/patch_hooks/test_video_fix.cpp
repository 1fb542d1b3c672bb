// hack_video_section on RAM-form buffers standing in for one program section.
#include <gtest/gtest.h>

#include <vector>

#include "common/output.h"
#include "patch/hooks/video_fix.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// RAM 0x10000 is byte 0; the pass maps 0x100000 bytes from the section's key.
struct RamBuffers {
    // Zeros in the original match neither hook check, and 0xEE in the hackable view marks bytes
    // not yet written, which is what hack_untouched looks for.
    explicit RamBuffers(std::size_t size = 0x100000) : original(size, 0), hackable(size, 0xEE) {}
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0x10000, original.size()}; }
    void put(std::uint32_t ram, std::initializer_list<std::uint8_t> bytes) {
        // The RAM address must be 0x10000 or higher and the bytes must fit the buffer, since the
        // index is used as it comes.
        std::copy(bytes.begin(), bytes.end(), original.begin() + (ram - 0x10000));
    }
    Bytes hack(std::uint32_t ram, std::size_t n) const {
        const auto at = hackable.begin() + (ram - 0x10000);
        return {at, at + static_cast<std::ptrdiff_t>(n)};
    }
    bool hack_untouched() const {
        for (std::uint8_t b : hackable) {
            if (b != 0xEE) return false;
        }
        return true;
    }
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> hackable;
};

enum Halves { kJump = 1, kCall = 2, kBoth = 3 };

// The halves are bits, so a test can plant one site and leave the other as zeros. The call is
// recognised by its second halfword, hence call_site + 2. The BG2 bytes go in whatever the halves
// are; a bg2_site of 0 means the row has none.
void plant_video(RamBuffers& r, int row, int halves) {
    const VideoHackLocation& v = aVideoHackLocations[row];
    if (halves & kJump) r.put(v.jump_site, {0xC0, 0xF3});
    if (halves & kCall) r.put(v.call_site + 2, {0x04, 0x02});
    if (v.bg2_site != 0) r.put(v.bg2_site, {0x8A, 0x00});
}

class VideoFix : public ::testing::Test {
protected:
    PatchRun run;
    OutputCapture output;
};

TEST_F(VideoFix, WorkedEncodingsOfTheFirstAndLastRows) {
    struct Case { int row; Bytes jump; Bytes call; };
    // Halfwords are stored low byte first: FF AB 08 35 is 0xABFF 0x3508, a jr whose 26-bit
    // displacement 0x3FF3508 means -0xCAF8.
    const Case cases[] = {
        {0, {0xFF, 0xAB, 0x08, 0x35}, {0xFF, 0xAF, 0x54, 0x8E}},  // jr / jal 0xB284
        {8, {0xFD, 0xAB, 0xA8, 0xCE}, {0xFF, 0xAF, 0x82, 0xA6}},
    };
    for (const Case& c : cases) {
        RamBuffers r;
        plant_video(r, c.row, kBoth);
        ASSERT_TRUE(hack_video_section(run, r.ptrs(), c.row));
        EXPECT_EQ(r.hack(aVideoHackLocations[c.row].jump_site, 4), c.jump);
        EXPECT_EQ(r.hack(aVideoHackLocations[c.row].call_site, 4), c.call);
    }
    EXPECT_EQ(output.text(), "");
}

// Each row adds a jr and a jal, 9 x 2 = 18, and the two rows with a BG2 site add one more each,
// giving 20. The count builds up because run is not reset between rows.
TEST_F(VideoFix, NineRowsAddTwentyInstructionsAndFixBg2Twice) {
    int fixed = 0;
    for (int row = 0; row < 9; ++row) {
        RamBuffers r;
        plant_video(r, row, kBoth);
        ASSERT_TRUE(hack_video_section(run, r.ptrs(), row)) << row;
        const std::uint32_t bg2 = aVideoHackLocations[row].bg2_site;
        if (bg2 != 0) {
            EXPECT_EQ(r.hack(bg2, 2), (Bytes{0x89, 0x00})) << row;
            ++fixed;
        }
    }
    EXPECT_EQ(fixed, 2);
    EXPECT_EQ(run.nProcessorInstructions, 20);
}

// With kCall alone the jump site still receives its jr, so one matching half is enough to write
// both hooks. Two runs of two hooks make 4.
TEST_F(VideoFix, EitherHalfIsEnough) {
    for (int halves : {kJump, kCall}) {
        RamBuffers r;
        plant_video(r, 1, halves);
        EXPECT_TRUE(hack_video_section(run, r.ptrs(), 1)) << halves;
        EXPECT_EQ(r.hack(aVideoHackLocations[1].jump_site, 2), (Bytes{0xFF, 0xAB})) << halves;
    }
    EXPECT_EQ(run.nProcessorInstructions, 4);
}

TEST_F(VideoFix, NeitherHalfNamesTheRow) {
    for (int row = 0; row < 9; ++row) {
        RamBuffers r;
        const VideoHackLocation& v = aVideoHackLocations[row];
        // Both sites miss by one in a single byte (0xF2 for 0xF3, 0x03 for 0x02), so a check that
        // read only the other byte would wrongly pass.
        r.put(v.jump_site, {0xC0, 0xF2});
        r.put(v.call_site + 2, {0x04, 0x03});
        OutputCapture capture;
        EXPECT_FALSE(hack_video_section(run, r.ptrs(), row));
        EXPECT_EQ(capture.text(),
                  "Video RNRY hack for section " + std::to_string(row) + " does not match!\n");
        EXPECT_TRUE(r.hack_untouched()) << row;
    }
    EXPECT_EQ(run.nProcessorInstructions, 0);
}

TEST_F(VideoFix, Bg2MismatchKeepsTheHooks) {
    for (int row : {3, 8}) {
        RamBuffers r;
        plant_video(r, row, kBoth);
        const VideoHackLocation& v = aVideoHackLocations[row];
        // These are the bytes the fix itself writes, so a site that already holds them counts as a
        // mismatch. The refusal comes after both hooks are in place, and they are not rolled back.
        r.put(v.bg2_site, {0x89, 0x00});
        run = PatchRun{};
        OutputCapture capture;
        EXPECT_FALSE(hack_video_section(run, r.ptrs(), row));
        EXPECT_EQ(capture.text(), "Kelmoravin BG2 bug fix does not match!\n");
        // The first byte holds bits 16 to 23 of the backward displacement: 0xFF within 0x10000
        // bytes, 0xFD for row 8, which jumps back more than 0x20000.
        EXPECT_EQ(r.hack(v.jump_site, 1), Bytes{static_cast<std::uint8_t>(row == 3 ? 0xFF : 0xFD)});
        EXPECT_EQ(r.hack(v.call_site, 2), (Bytes{0xFF, 0xAF}));
        EXPECT_EQ(r.hack(v.bg2_site, 2), (Bytes{0xEE, 0xEE}));
        EXPECT_EQ(run.nProcessorInstructions, 2);
    }
}

// The small window ends at RAM 0x10FFF, short of row 0's sites. Row 9 is one past the last row and
// gets the mismatch text instead of the window text.
TEST_F(VideoFix, RowPastTheWindowOrTableIsRefused) {
    RamBuffers small(0x1000);
    EXPECT_FALSE(hack_video_section(run, small.ptrs(), 0));
    EXPECT_FALSE(hack_video_section(run, small.ptrs(), 9));
    EXPECT_EQ(output.text(),
              "aVideoHackLocations[0] reaches outside the section window!\nAborting!\n"
              "Video RNRY hack for section 9 does not match!\n");
    EXPECT_TRUE(small.hack_untouched());
}

// Zero is the answer on both sides of the table, so it can never serve as the key of a real row.
TEST(VideoFixKey, RowsThenZero) {
    EXPECT_EQ(video_fix_key(0), 0x9000u);
    EXPECT_EQ(video_fix_key(8), 0x1532A000u);
    EXPECT_EQ(video_fix_key(9), 0u);
    EXPECT_EQ(video_fix_key(-1), 0u);
}

}  // namespace
}  // namespace talv
