// The stand-in's text inputs compile cleanly with the real compilers.
#include <gtest/gtest.h>

#include <string>

#include "common/output.h"
#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/patch_run.h"
#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/slideshow.h"
#include "patch/text/weapon_strings.h"
#include "tests/support/test_support.h"
#include "tools/standin/contributions.h"

namespace talv::test {
namespace {

class StandinText : public ::testing::Test {
protected:
    StandinText() : m_cwd(m_dir.path()) {
        // Needed only to call the planting function; the files written to the folder are all that
        // is kept.
        standin::TrackImage image;
        standin::plant_text_inputs(image, standin::WorkFolder(m_dir.path()));
    }
    TempDir m_dir;
    // Declared after m_dir, so the previous current folder is restored before the temporary one
    // goes away.
    ScopedCurrentDir m_cwd;
    OutputCapture output;
    PatchRun run;
};

TEST_F(StandinText, DialogueScriptsFitTheirLevelRows) {
    // Message count and space of each script's level rows.
    struct Row {
        const char* file;
        std::uint32_t messages;
        std::uint32_t space;
    };
    const Row rows[] = {
        {"text/script_a1.txt", 7, 308},   {"text/script_a2.txt", 8, 460},
        {"text/script_a3.txt", 11, 648},  {"text/script_a4.txt", 7, 384},
        {"text/script_a5.txt", 6, 528},   {"text/script_a6.txt", 16, 1032},
        {"text/script_a7.txt", 18, 1184}, {"text/script_s1.txt", 5, 272},
        {"text/script_s2.txt", 10, 612},  {"text/script_s3.txt", 13, 748},
        {"text/script_s4.txt", 9, 536},   {"text/script_s5.txt", 8, 696},
        {"text/script_s6.txt", 23, 1596}, {"text/script_s7.txt", 22, 1768},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A fresh section for each script, ample for the largest row: 1768 bytes of space and a
        // table of 4 * 22 = 88.
        std::vector<std::uint8_t> section(0x1000, 0);
        const WindowPtrs window{section.data(), section.data(), 0, section.size()};
        ASSERT_TRUE(compile_script_file(run, {0x1000, 0x10, row.messages, row.space, row.file, 1}, 0x1000, window));
        const std::string text = output.take();
        EXPECT_EQ(text.rfind("Processing \"", 0), 0u) << text;
        // The only line break is the last character, so a warning or error on a second line would
        // fail.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line only: " << text;
    }
    // The counter runs on through the loop, one group for each of the 14 files.
    EXPECT_EQ(run.nTextStringGroups, 14);
}

TEST_F(StandinText, WeaponListsCreditsAndSlideShowsCompile) {
    std::vector<std::uint8_t> list(kWeaponListSize);
    EXPECT_TRUE(read_weapon_str_file(run, kWeaponStringsAnime, list));
    EXPECT_TRUE(read_weapon_str_file(run, kWeaponStringsKelmorvin, list));
    EXPECT_EQ(output.take(), "");

    std::vector<std::uint8_t> block(kCreditsBlockSize);
    EXPECT_TRUE(read_credits_text(run, block));
    EXPECT_EQ(output.take().rfind("Processing \"text/credits.txt\"", 0), 0u);
    EXPECT_EQ(run.aCreditsLineOffsets[1], 1u);  // the second line is empty

    std::vector<std::uint8_t> ipl(kIplSlideShowSize);
    EXPECT_TRUE(read_ipl_slideshow(run, ipl));
    EXPECT_EQ(output.take(), "");

    std::vector<std::uint8_t> original(0x30000, 0), hackable(0x30000, 0);
    // The window starts at 0x30000 and is as long, so it covers addresses up to 0x5FFFF.
    const WindowPtrs window{original.data(), hackable.data(), 0x30000, original.size()};
    EXPECT_TRUE(read_intro_slideshow(run, patch_handler(0, 0, 0, read_intro_slideshow), window));
    const std::string text = output.take();
    for (int k = 0; k < 10; ++k) {
        EXPECT_NE(text.find("Processing \"text/intro_s" + std::to_string(k) + ".txt\""), std::string::npos);
    }
    EXPECT_EQ(text.find("Aborting"), std::string::npos) << text;
    // Two weapon lists, the credits, the IPL slide show and ten intro files. Each test has its own
    // PatchRun, so the dialogue scripts don't count here.
    EXPECT_EQ(run.nTextStringGroups, 2 + 1 + 1 + 10);
}

}  // namespace
}  // namespace talv::test
