// The IPL pass: the area copy, the credits line table, the IPL slide show and the patch file.
#include <gtest/gtest.h>

#include <string>

#include "common/output.h"
#include "hooks_fake_window.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "patch/text/credits.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::Bytes;
using test::HookWindow;

// One message: delay 10, speaker "Name", the line "Line" held 5, end of message.
constexpr char kIntroS1[] = "\xEF\xBB\xBF" "10 {Name}\n{Line} 5\n0\n";
// What the IPL slide show of that script holds from offset 0x3000 (RAM 0xB000).
Bytes ipl_slide_show() {
    Bytes bytes(0x4E, 0);
    const Bytes first_pointer = {0x40, 0xB0, 0x00, 0x00};  // message 0 at RAM 0xB040
    const Bytes script_entry = {0x00, 0xB0, 0x00, 0x00};   // script 0's pointers at RAM 0xB000
    const Bytes message = {10, 5, 'N', 'a', 'm', 'e', 0, 'L', 'i', 'n', 'e', 0, 5, 0};
    std::copy(first_pointer.begin(), first_pointer.end(), bytes.begin());
    std::copy(script_entry.begin(), script_entry.end(), bytes.begin() + 0x3C);
    std::copy(message.begin(), message.end(), bytes.begin() + 0x40);
    return bytes;
}

class IplPass : public ::testing::Test {
protected:
    PatchRun run;

    void SetUp() override {
        for (auto& entry : run.aCreditsLineOffsets) entry = 0;
        // Entries of three credits lines A, (empty), B and the closing 0, then leftovers.
        run.aCreditsLineOffsets[0] = 2;
        run.aCreditsLineOffsets[1] = 1;
        run.aCreditsLineOffsets[2] = 4;
        run.aCreditsLineOffsets[3] = 0;
        run.aCreditsLineOffsets[383] = 0x01020304;
        std::filesystem::create_directories(dir.path() / "patches");
        std::filesystem::create_directories(dir.path() / "text");
        test::write_file(dir.path() / "text/intro_s1.txt", std::string(kIntroS1));
    }
    void TearDown() override {
        for (auto& entry : run.aCreditsLineOffsets) entry = 0;
    }
    void write_patch(const Bytes& bytes) { test::write_file(dir.path() / "patches/iplpatch.bin", bytes); }

    static Bytes credits_table_bytes() {
        Bytes bytes(1536, 0);
        const Bytes head = {2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
        std::copy(head.begin(), head.end(), bytes.begin());
        const Bytes last = {0x04, 0x03, 0x02, 0x01};
        std::copy(last.begin(), last.end(), bytes.end() - 4);
        return bytes;
    }
    static Bytes slice(const Bytes& area, std::size_t at, std::size_t n) {
        return {area.begin() + static_cast<std::ptrdiff_t>(at),
                area.begin() + static_cast<std::ptrdiff_t>(at + n)};
    }
    static bool all(const Bytes& area, std::size_t at, std::size_t n, std::uint8_t value) {
        for (std::size_t i = at; i < at + n; ++i) {
            if (area[i] != value) return false;
        }
        return true;
    }

    test::TempDir dir;
    test::ScopedCurrentDir cwd{dir.path()};
    OutputCapture output;
};

TEST_F(IplPass, InstallsTableSlideShowAndPatch) {
    const Bytes patch = test::filled(300, 0x61);
    write_patch(patch);
    Bytes area(0x8000, 0xEE);
    ASSERT_TRUE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(output.text(), "");

    EXPECT_TRUE(all(area, 0, 0x2900, 0xEE));
    EXPECT_EQ(slice(area, 0x2900, 1536), credits_table_bytes());
    EXPECT_TRUE(all(area, 0x2F00, 0x100, 0xEE));
    EXPECT_EQ(slice(area, 0x3000, 0x4E), ipl_slide_show());
    EXPECT_TRUE(all(area, 0x304E, 0x3200 - 0x304E, 0xEE));  // only the used bytes are copied
    EXPECT_EQ(slice(area, 0x3200, patch.size()), patch);
    EXPECT_TRUE(all(area, 0x3200 + patch.size(), 0x8000 - 0x3200 - patch.size(), 0xEE));
    // The slide-show compile counts one text group; the install itself counts nothing.
    EXPECT_EQ(run.nTextStringGroups, 1);
    EXPECT_EQ(run.nGraphicsDataGroups + run.nProcessorInstructions, 0);
}

TEST_F(IplPass, FlagBytesFollowTheOptions) {
    struct Case {
        std::uint8_t unlock;
        std::uint8_t armor;
        std::uint8_t file0;  // the file's bytes 0 and 2
        std::uint8_t file2;
        std::uint8_t byte0;  // what reaches offsets 0x3200 and 0x3202
        std::uint8_t byte2;
    };
    const Case cases[] = {
        {0, 0, 0x00, 0x00, 0x00, 0x00},
        {0, 0, 0x01, 0x01, 0x01, 0x01},  // the file's own values stay without the options
        {0, 0, 0x7F, 0x55, 0x7F, 0x55},
        {1, 0, 0x00, 0x00, 0x01, 0x00},
        {0, 1, 0x00, 0x00, 0x00, 0x01},
        {1, 1, 0x33, 0x44, 0x01, 0x01},
    };
    for (const Case& c : cases) {
        run = PatchRun{};
        run.options.bUnlock = c.unlock;
        run.options.bArmor = c.armor;
        Bytes patch = test::filled(16, 0x90);
        patch[0] = c.file0;
        patch[2] = c.file2;
        write_patch(patch);
        Bytes area(0x8000, 0xEE);
        ASSERT_TRUE(install_ipl_patch(run, area.data()));
        EXPECT_EQ(area[0x3200], c.byte0);
        EXPECT_EQ(area[0x3202], c.byte2);
        EXPECT_EQ(area[0x3201], patch[1]);
        EXPECT_EQ(slice(area, 0x3203, 13), slice(patch, 3, 13));
    }
}

TEST_F(IplPass, EmptyPatchStillSetsTheFlagsOverTheArea) {
    write_patch({});
    run.options.bUnlock = 1;
    run.options.bArmor = 1;
    Bytes area(0x8000, 0xEE);
    ASSERT_TRUE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(slice(area, 0x3200, 4), (Bytes{0x01, 0xEE, 0x01, 0xEE}));
    EXPECT_TRUE(all(area, 0x3204, 0x8000 - 0x3204, 0xEE));
    EXPECT_EQ(output.text(), "");
}

TEST_F(IplPass, PatchOfExactlyTheFreeSpaceFillsIt) {
    const Bytes patch = test::filled(13568, 0x07);
    write_patch(patch);
    Bytes area(0x8000, 0xEE);
    ASSERT_TRUE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(slice(area, 0x3200, 13568), patch);  // offsets 0x3200 to 0x66FF
    EXPECT_TRUE(all(area, 0x6700, 0x8000 - 0x6700, 0xEE));
    EXPECT_EQ(output.text(), "");
}

TEST_F(IplPass, OneByteOverIsRefusedAfterTheTables) {
    write_patch(test::filled(13569, 0x07));
    run.options.bUnlock = 1;
    Bytes area(0x8000, 0xEE);
    EXPECT_FALSE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(output.text(),
              "IPL patch \"patches/iplpatch.bin\" larger than the IPL free space (12KB)!\nAborting!\n");
    EXPECT_EQ(slice(area, 0x2900, 1536), credits_table_bytes());
    EXPECT_EQ(slice(area, 0x3000, 0x4E), ipl_slide_show());
    EXPECT_TRUE(all(area, 0x3200, 0x8000 - 0x3200, 0xEE));  // no patch byte, no flag
}

TEST_F(IplPass, MissingPatchFailsBeforeAnythingIsWritten) {
    Bytes area(0x8000, 0xEE);
    EXPECT_FALSE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(output.text(), "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n");
    EXPECT_TRUE(all(area, 0, 0x8000, 0xEE));
    EXPECT_EQ(run.nTextStringGroups, 0);
}

TEST_F(IplPass, SlideShowFailureStopsBeforeThePatch) {
    write_patch(test::filled(64, 0x30));
    std::filesystem::remove(dir.path() / "text/intro_s1.txt");
    Bytes area(0x8000, 0xEE);
    EXPECT_FALSE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(output.text(), "Unavble to open SlideShow file \"text/intro_s1.txt\"!\nAborting!\n");
    EXPECT_EQ(slice(area, 0x2900, 1536), credits_table_bytes());
    EXPECT_TRUE(all(area, 0x3000, 0x5000, 0xEE));
}

TEST_F(IplPass, SlideShowNeverReachesThePatch) {
    // One message of 30-byte lines: the 512-byte buffer runs out at the 14th line (file line
    // 15), and nothing of the slide show or the patch is placed.
    std::string script = "\xEF\xBB\xBF" "1 {N}\n";
    for (int line = 0; line < 20; ++line) script += "{" + std::string(30, 'a') + "} 5\n";
    script += "0\n";
    test::write_file(dir.path() / "text/intro_s1.txt", script);
    write_patch(test::filled(64, 0x30));
    Bytes area(0x8000, 0xEE);
    EXPECT_FALSE(install_ipl_patch(run, area.data()));
    EXPECT_EQ(output.text(),
              "Ran out of memory for the SlideShow at line 15 in file \"text/intro_s1.txt\"!\nAborting!\n");
    EXPECT_TRUE(all(area, 0x3000, 0x5000, 0xEE));
}

// Section form at ISO 0x1000 in a window aligned down to 0: index -0x1000 is ISO 0.
HookWindow ipl_window() {
    HookWindow window(-0x1000, 0x1000 + 0x9000);
    window.pattern(-0x1000, 0xA000, 0x3C);
    return window;
}

TEST_F(IplPass, PassCopiesTheAreaAfreshEveryRun) {
    const Bytes patch = test::filled(200, 0x99);
    write_patch(patch);
    HookWindow window = ipl_window();
    Bytes expected = window.orig(0, 0x8000);
    const Bytes table = credits_table_bytes();
    std::copy(table.begin(), table.end(), expected.begin() + 0x2900);
    const Bytes show = ipl_slide_show();
    std::copy(show.begin(), show.end(), expected.begin() + 0x3000);
    std::copy(patch.begin(), patch.end(), expected.begin() + 0x3200);

    ASSERT_TRUE(patch_ipl_area(run, window.ptrs()));
    EXPECT_EQ(window.hack(0, 0x8000), expected);
    // The bytes around the area (ISO 0 to 0xFFF and from 0x9000) are not the pass's.
    EXPECT_TRUE(window.hack_all(-0x1000, 0x1000, 0xEE));
    EXPECT_TRUE(window.hack_all(0x8000, 0x1000, 0xEE));

    // A second run over the patched area gives the same bytes.
    ASSERT_TRUE(patch_ipl_area(run, window.ptrs()));
    EXPECT_EQ(window.hack(0, 0x8000), expected);
    EXPECT_EQ(run.nTextStringGroups, 2);
}

TEST_F(IplPass, FailedInstallLeavesTheFreshCopy) {
    // No patch file: the area has been restored from the original and nothing else placed.
    HookWindow window = ipl_window();
    EXPECT_FALSE(patch_ipl_area(run, window.ptrs()));
    EXPECT_EQ(output.text(), "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n");
    EXPECT_EQ(window.hack(0, 0x8000), window.orig(0, 0x8000));
}

TEST_F(IplPass, AreaMustFitTheWindow) {
    write_patch({});
    HookWindow window(0, 0x7FFF);
    EXPECT_FALSE(patch_ipl_area(run, window.ptrs()));
    EXPECT_EQ(output.text(),
              "patch_ipl_area - The IPL area at 0x00001000 lies outside its window!\nAborting!\n");
    EXPECT_TRUE(window.hack_all(0, 0x7FFF, 0xEE));
}

}  // namespace
}  // namespace talv
