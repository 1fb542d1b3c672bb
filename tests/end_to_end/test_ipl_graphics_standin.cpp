// The name picture pass and the IPL pass through the patch run, on a stand-in disc that holds
// only the shares they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/output.h"
#include "patch/driver/patch_passes.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/hooks/name_pictures.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"
#include "tools/standin/contributions.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<PassSpec> passes_numbered(std::initializer_list<int> numbers) {
    std::vector<PassSpec> chosen;
    for (const PassSpec& pass : patch_passes()) {
        if (std::find(numbers.begin(), numbers.end(), pass.number) != numbers.end()) {
            chosen.push_back(pass);
        }
    }
    return chosen;
}

class IplGraphicsStandin : public ::testing::Test {
protected:
    PatchRun run;

    void SetUp() override {
        static constexpr standin::Contribution aShares[] = {standin::plant_ipl_graphics};
        paths = standin::build_standin_disc(root.path(), aShares);
        // The IPL slide show script the text share would write.
        test::write_file(paths.work / "text/intro_s1.txt",
                         std::string("\xEF\xBB\xBF" "20 {Kel}\n{Hello} 9\n0\n"));
    }
    test::TempDir root;
    standin::StandinPaths paths;
    OutputCapture output;
};

TEST_F(IplGraphicsStandin, NamePicturesLandInEveryBlock) {
    test::ScopedCurrentDir cwd(paths.work);
    const std::vector<PassSpec> passes = passes_numbered({11});
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(run_patch_passes(run, passes), 0) << output.text();
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(run.nGraphicsDataGroups, 7 * 4);

    for (int row = 0; row < kKelmorvinNameRows; ++row) {
        const KelmorvinNameLocation& location = aKelmorvinNameLocations[row];
        Bytes expected = test::read_file_range(paths.original, location.key, kNameBlockSize);
        const Bytes palette = test::read_file(paths.work / location.palette_file);
        const Bytes chars = test::read_file(paths.work / location.char_file);
        ASSERT_GE(palette.size(), 32u);
        ASSERT_GE(chars.size(), 3072u);
        std::copy(palette.begin(), palette.begin() + 32, expected.begin() + 0x2A20);
        std::copy(chars.begin(), chars.begin() + 1024, expected.begin() + 0x2A40);
        std::copy(chars.begin() + 1024, chars.begin() + 2048, expected.begin() + 0x6000);
        std::copy(chars.begin() + 2048, chars.begin() + 3072, expected.begin() + 0x6400);
        EXPECT_EQ(test::read_file_range(paths.hackable, location.key, kNameBlockSize), expected)
            << "row " << row;
    }
}

TEST_F(IplGraphicsStandin, AMissingPictureStopsThePassAfterTheEarlierRows) {
    test::ScopedCurrentDir cwd(paths.work);
    std::filesystem::remove(paths.work / aKelmorvinNameLocations[3].char_file);
    ASSERT_EQ(run_patch_passes(run, passes_numbered({11})), -1);
    EXPECT_EQ(output.text(), "Unable to open binary file \"bitmaps/subtitle-s3.chr\"!\nAborting!\n");
    for (int row = 0; row < kKelmorvinNameRows; ++row) {
        const std::uint32_t key = aKelmorvinNameLocations[row].key;
        const Bytes original = test::read_file_range(paths.original, key, kNameBlockSize);
        const Bytes hackable = test::read_file_range(paths.hackable, key, kNameBlockSize);
        // Rows 0 to 2 were placed and stay; row 3 and later are still the plain copy.
        EXPECT_EQ(hackable == original, row >= 3) << "row " << row;
    }
}

TEST_F(IplGraphicsStandin, IplAreaIsRestoredAndThePatchInstalled) {
    test::ScopedCurrentDir cwd(paths.work);
    // A hackable area spoiled by an earlier run: the pass must start from the original.
    {
        std::fstream hackable(paths.hackable, std::ios::binary | std::ios::in | std::ios::out);
        const std::string junk(0x8000, '\x5A');
        hackable.seekp(kIplAreaIso);
        hackable.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    run.options.bArmor = 1;
    const std::vector<PassSpec> passes = passes_numbered({14});
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(run_patch_passes(run, passes), 0) << output.text();
    EXPECT_EQ(output.text(), "");

    const Bytes original = test::read_file_range(paths.original, kIplAreaIso, kIplAreaSize);
    const Bytes hackable = test::read_file_range(paths.hackable, kIplAreaIso, kIplAreaSize);
    const Bytes patch = test::read_file(paths.work / kIplPatchPath);
    ASSERT_EQ(hackable.size(), kIplAreaSize);
    // Untouched parts are the original's (which the stand-in fills with a pattern).
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 0x2900, hackable.begin()));
    EXPECT_TRUE(std::equal(original.begin() + 0x2F00, original.begin() + 0x3000, hackable.begin() + 0x2F00));
    const std::size_t patch_end = 0x3200 + patch.size();
    EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(patch_end), original.end(),
                           hackable.begin() + static_cast<std::ptrdiff_t>(patch_end)));
    // Credits table of a run whose credits passes did not run: all 0.
    EXPECT_TRUE(std::all_of(hackable.begin() + 0x2900, hackable.begin() + 0x2F00,
                            [](std::uint8_t b) { return b == 0; }));
    // Slide show: first message pointer 0xB040, script table entry 0xB000 at offset 0x3C.
    EXPECT_EQ(Bytes(hackable.begin() + 0x3000, hackable.begin() + 0x3004), (Bytes{0x40, 0xB0, 0x00, 0x00}));
    EXPECT_EQ(Bytes(hackable.begin() + 0x303C, hackable.begin() + 0x3040), (Bytes{0x00, 0xB0, 0x00, 0x00}));
    // Patch file, with the armor flag set over its byte 2.
    Bytes expected_patch = patch;
    expected_patch[2] = 1;
    EXPECT_EQ(Bytes(hackable.begin() + 0x3200, hackable.begin() + static_cast<std::ptrdiff_t>(patch_end)),
              expected_patch);
    EXPECT_EQ(run.nTextStringGroups, 1);
}

}  // namespace
}  // namespace talv
