#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/output.h"
#include "common/platform.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/remix_run.h"
#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

// Table ISO offsets as the overlay list states them (region + table RAM - 0x10000).
constexpr std::uint32_t aTargets[] = {0x12394,    0x1258BAAC, 0x125A8D68, 0x138C10DC,
                                      0x14B165F4, 0x12764FD4, 0x13B84FB8, 0x14345020};
const char* const aNames[] = {"Main Front End",
                              "Music Test Mode",
                              "Play Regular Video",
                              "Play Kelmorvin Intro",
                              "Play End-of-Game Video",
                              "Anime Mode, Level 1 (normal)",
                              "Anime Mode, Level 1 (easy)",
                              "Anime Mode, Level 1 (hard)"};

TEST(OverlayTable, ListHoldsEightOverlaysEndingWithAZeroRow) {
    int rows = 0;
    while (aOverlayLocations[rows].region_start != 0) {
        const OverlayRecord& row = aOverlayLocations[rows];
        ASSERT_LT(rows, 8);
        EXPECT_EQ(row.region_start + row.table_ram - 0x10000, aTargets[rows]) << rows;
        EXPECT_STREQ(row.name, aNames[rows]);
        ++rows;
    }
    EXPECT_EQ(rows, 8);
}

TEST(OverlayTable, BlockEncodesSectorHalfSizeAndFrames) {
    // Row 0 stays at 0x129000; row 11 moves to the new video area; row 0 ends up odd-sized.
    VideoTable table = aVideoLocations;
    table[0].size = 33553893;
    table[11].iso_address = 0x15C46000;
    const OverlayBlock block = build_overlay_video_block(table);
    ASSERT_EQ(block.size(), 192u);
    // Entry 0: sector 2576, little-endian.
    EXPECT_EQ(block[0], 0x10);
    EXPECT_EQ(block[1], 0x0A);
    EXPECT_EQ(block[2], 0x00);
    EXPECT_EQ(block[3], 0x00);
    EXPECT_EQ(get_le32(&block[4]), 16776946u);  // odd size rounds down
    EXPECT_EQ(get_le32(&block[8]), 1871u);
    EXPECT_EQ(get_le32(&block[12 * 11]), 180298u);
    // Every other entry as the video table gives it; the last one ends the block.
    EXPECT_EQ(get_le32(&block[12 * 15]), 109676u);
    EXPECT_EQ(get_le32(&block[12 * 15 + 4]), 4497930u / 2);
    EXPECT_EQ(get_le32(&block[12 * 15 + 8]), 243u);
}

// A sparse stand-in for the hackable track, opened through the seam as the setup opens it.
class OverlayUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        const auto path = folder.path() / "hackable.iso";
        test::write_file(path, std::string("x"));
        std::filesystem::resize_file(path, 0x16800000);
        Platform& os = platform();
        ASSERT_EQ(os.open_file(path.string().c_str(), Access::ReadWrite, file), 0u);
        ASSERT_EQ(os.create_mapping(file, Access::ReadWrite, 0, mapping), 0u);
        run.nAllocationGranularity = os.allocation_granularity();
        hackable = path;
    }
    void TearDown() override { close_track(); }
    // The track is opened without sharing, so it is closed before the test reads it back.
    void close_track() {
        // The test's own handles; what it checks is the bytes read back afterwards.
        if (mapping != kNoHandle) (void)platform().close_handle(mapping);
        if (file != kNoHandle) (void)platform().close_handle(file);
        mapping = file = kNoHandle;
    }
    std::vector<std::uint8_t> at(std::uint32_t target) {
        close_track();
        return test::read_file_range(hackable, target, 192);
    }
    RemixRun run{MixOptions{}};
    test::TempDir folder;
    std::filesystem::path hackable;
    Handle file = kNoHandle;
    Handle mapping = kNoHandle;
};

TEST_F(OverlayUpdate, EveryOverlayGetsTheSameBlockInListOrder) {
    run.aVideoLocations[11].iso_address = 0x15C46000;
    const OverlayBlock block = build_overlay_video_block(run.aVideoLocations);
    OutputCapture capture;
    ASSERT_EQ(update_overlay_video_locations(run, mapping), 0u);
    std::string expected;
    for (const char* name : aNames) {
        expected += std::string("Updating video locations for program overlay \"") + name + "\".\n";
    }
    EXPECT_EQ(capture.text(), expected);
    for (std::uint32_t target : aTargets) {
        EXPECT_EQ(at(target), std::vector<std::uint8_t>(block.begin(), block.end())) << target;
    }
    // Nothing around a target is touched.
    close_track();
    EXPECT_EQ(test::read_file_range(hackable, 0x12394 - 4, 4), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(test::read_file_range(hackable, 0x12394 + 192, 4), std::vector<std::uint8_t>(4, 0));
}

// Fails the nth view; earlier overlays keep the new block, later ones their old bytes.
class FailingNthView : public DelegatingPlatform {
public:
    explicit FailingNthView(int n) : m_left(n) {}
    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
        if (--m_left == 0) return kErrorNotEnoughMemory;
        return DelegatingPlatform::map_view(mapping, access, offset, length, view);
    }

private:
    int m_left;
};

TEST_F(OverlayUpdate, FailedWindowStopsWithItsCodeAndNoMessage) {
    FailingNthView faulty(3);
    PlatformOverride use(faulty);
    OutputCapture capture;
    EXPECT_EQ(update_overlay_video_locations(run, mapping), kErrorNotEnoughMemory);
    EXPECT_EQ(capture.text(),
              "Updating video locations for program overlay \"Main Front End\".\n"
              "Updating video locations for program overlay \"Music Test Mode\".\n"
              "Updating video locations for program overlay \"Play Regular Video\".\n");
    EXPECT_EQ(at(aTargets[1])[0], 0x10);  // written
    EXPECT_EQ(at(aTargets[2]), std::vector<std::uint8_t>(192, 0));
    EXPECT_EQ(at(aTargets[3]), std::vector<std::uint8_t>(192, 0));
}

}  // namespace
}  // namespace talv
