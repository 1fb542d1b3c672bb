// The stand-in original holds what every patch list record and the level dialogue pass check.
#include <gtest/gtest.h>

#include <set>

#include "common/output.h"
#include "patch/driver/patch_passes.h"
#include "patch/text/level_dialogue.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::read_file_range;

class StandinChecks : public ::testing::Test {
protected:
    void SetUp() override { paths = standin::build_standin_disc(dir.path()); }
    test::TempDir dir;
    standin::StandinPaths paths;
};

TEST_F(StandinChecks, EveryListRecordFindsItsCheckBytes) {
    int records = 0;
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        for (const PatchRecord* list : pass.lists) {
            // Unused list slots are null and may be passed over.
            if (list == nullptr) continue;
            for (const PatchRecord* r = list; r->ram_offset != 0; ++r, ++records) {
                const std::uint64_t iso = std::uint64_t{pass.region_start} + r->ram_offset - kRamBase;
                EXPECT_EQ(read_file_range(paths.original, iso, 2), (Bytes{r->check[0], r->check[1]}))
                    << "pass " << pass.number << std::hex << " RAM 0x" << r->ram_offset;
            }
        }
    }
    // Pins the number of records visited, so that an empty or cut-off list can't pass unnoticed.
    EXPECT_EQ(records, 121);
}

TEST_F(StandinChecks, EveryLevelSectionPassesTheFontCheckAndHasPatternedAreas) {
    OutputCapture output;
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        SCOPED_TRACE(row);
        const Level12x12FontCode& font = aLevel12x12FontCode[row];
        const std::uint64_t p = std::uint64_t{font.section} + font.print_speech;
        Bytes original = read_file_range(paths.original, p, kCodeAreaSize);
        // All zeros, so the check has to find its bytes on the original side.
        Bytes hackable(original.size());
        // A window whose first byte is PrintSpeech, indexed by section offset.
        const WindowPtrs section{original.data(), hackable.data(), font.print_speech,
                                 original.size()};
        EXPECT_TRUE(check_12x12_font_code(section, font.print_speech, font));
        // Filler that a copy from the original cannot be mistaken for.
        EXPECT_GT(std::set<std::uint8_t>(original.begin(), original.end()).size(), 200u);
        const ScriptLocation& script = aLevelScriptLocations[row];
        const Bytes area = read_file_range(paths.original, script.table_iso, kScriptAreaRestore);
        EXPECT_GT(std::set<std::uint8_t>(area.begin(), area.end()).size(), 200u);
    }
    // A check that passes must print nothing.
    EXPECT_EQ(output.text(), "");
    const std::pair<std::uint64_t, const PatchRecord*> aLists[] = {
        {0x1269A000, aLevel0Patches}, {0x13ABA000, aLevel7Patches}, {0x1427A000, aLevel14Patches}};
    for (auto [section, list] : aLists) {
        // These offsets are added to the section as they stand, with no kRamBase taken off.
        EXPECT_EQ(read_file_range(paths.original, section + list[0].ram_offset, 2),
                  (Bytes{list[0].check[0], list[0].check[1]}));
    }
}

}  // namespace
}  // namespace talv
