// The three picture handlers of the patch lists, called on buffers and through the engine.
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/output.h"
#include "hooks_fake_window.h"
#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/hooks/picture_blocks.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::Bytes;
using test::HookWindow;

// Sites of the handler rows in the front end and zone subtitle lists.
constexpr std::uint32_t kCursorSite = 0x217F8;
// The title screen list expects 0x04 0x88 in the original here, so the tests must plant those
// bytes. The cursor and zone sites expect zeros, which a fresh HookWindow already holds.
constexpr std::uint32_t kTitleSite = 0x34559;
constexpr std::uint32_t kZoneSite = 0x1C100;

// The handlers open their pictures by paths relative to the current directory, such as
// bitmaps/zones.chr, so each test runs inside its own temporary directory and sees only the files
// it writes.
class GraphicsHandlers : public ::testing::Test {
protected:
    PatchRun run;

    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "bitmaps");
    }
    // The sum of all three group counters, for tests that expect a handler to have counted
    // nothing.
    int counters() const {
        return run.nTextStringGroups + run.nGraphicsDataGroups + run.nProcessorInstructions;
    }
    // Must stay above cwd: members are built in order, so the path exists when cwd uses it, and
    // cwd is destroyed before the directory is.
    test::TempDir dir;
    test::ScopedCurrentDir cwd{dir.path()};
    OutputCapture output;
};

// A RAM-form window from 0x200 before the site to after bytes past it.
HookWindow window_around(std::uint32_t site, std::size_t after = 0x14000) {
    // For the title site 0x34559 the window starts at 0x34359. The default of 0x14000 (81920)
    // bytes after the site leaves room for the largest title picture, 78438 bytes, and for checks
    // past its end.
    return HookWindow(static_cast<std::int64_t>(site) - 0x200, 0x200 + after);
}

// ---- hack_cursor_and_font ------------------------------------------------------------------

HookWindow cursor_window() {
    HookWindow window = window_around(kCursorSite);
    window.plant(kCursorSite, {0x00, 0x00});
    window.plant(kCursorSite + 0x5C, {0x0B, 0x67, 0x02, 0x61});
    // Offset 0x100 lies inside the first block (0x40 to 0x13F), so bytes carried over from the
    // original would show up in the block compare.
    window.pattern(kCursorSite + 0x100, 0x20, 0x55);  // original picture bytes the area replaces
    return window;
}

TEST_F(GraphicsHandlers, CursorAndFontClearsTheAreaAndPlacesBothBlocks) {
    HookWindow window = cursor_window();
    // The record carries the site, the two bytes the original must hold there and the handler. The
    // handler is then called directly with the same record, without the engine.
    const PatchRecord record = patch_handler(kCursorSite, 0x00, 0x00, hack_cursor_and_font);
    ASSERT_TRUE(hack_cursor_and_font(run, record, window.ptrs()));
    EXPECT_EQ(output.text(), "");
    // 16384 bytes from the site are 0 except the two blocks at 0x40..0x13F and 0x240..0x33F.
    EXPECT_TRUE(window.hack_all(kCursorSite, 0x40, 0));
    EXPECT_EQ(window.hack(kCursorSite + 0x40, 256), Bytes(aCursorFontBlock1.begin(), aCursorFontBlock1.end()));
    // The gap between the blocks runs from 0x140 to 0x23F. The hackable view starts as 0xEE, so
    // zeros here prove that the handler wrote them.
    EXPECT_TRUE(window.hack_all(kCursorSite + 0x140, 0x100, 0));
    EXPECT_EQ(window.hack(kCursorSite + 0x240, 256), Bytes(aCursorFontBlock2.begin(), aCursorFontBlock2.end()));
    EXPECT_TRUE(window.hack_all(kCursorSite + 0x340, 0x4000 - 0x340, 0));
    // The fixed bytes of the first block land where the original holds them.
    EXPECT_EQ(window.hack(kCursorSite + 0x5C, 4), (Bytes{0x0B, 0x67, 0x02, 0x61}));
    // Nothing outside the area.
    EXPECT_TRUE(window.hack_all(kCursorSite - 0x200, 0x200, 0xEE));
    // 0x4000 is the first offset past the cleared 16384 bytes.
    EXPECT_TRUE(window.hack_all(kCursorSite + 0x4000, 0x100, 0xEE));
    // The cursor handler succeeds without raising any counter, unlike the two file handlers, which
    // count one graphics group each.
    EXPECT_EQ(counters(), 0);
}

TEST_F(GraphicsHandlers, CursorBlocksAreDrawnNotBlank) {
    // Each block holds eight drawn tiles: every tile has pixels set.
    for (const auto* block : {&aCursorFontBlock1, &aCursorFontBlock2}) {
        // A tile is 32 bytes, so eight of them make up the 256 bytes of a block.
        for (std::size_t tile = 0; tile < 8; ++tile) {
            bool any = false;
            for (std::size_t i = 0; i < 32; ++i) any = any || (*block)[tile * 32 + i] != 0;
            EXPECT_TRUE(any) << "tile " << tile;
        }
    }
    // The first block is placed at site + 0x40, so its bytes 28 to 31 land at site + 0x5C. They
    // must equal the four bytes the handler checks in the original there, so placing the block
    // keeps them as they were.
    EXPECT_EQ((Bytes{aCursorFontBlock1[28], aCursorFontBlock1[29], aCursorFontBlock1[30],
                     aCursorFontBlock1[31]}),
              (Bytes{0x0B, 0x67, 0x02, 0x61}));
}

// Each case changes a single byte of an otherwise valid window, so every one of the six checked
// bytes is shown to matter on its own.
TEST_F(GraphicsHandlers, CursorAndFontRefusesOtherBytesAndWritesNothing) {
    struct Case {
        std::uint32_t offset;  // from the site
        std::uint8_t value;
    };
    // Either check byte, or any of the four font code bytes at site + 0x5C.
    const Case cases[] = {{0, 0x01}, {1, 0x80}, {0x5C, 0x0A}, {0x5D, 0x00}, {0x5E, 0x03}, {0x5F, 0x60}};
    for (const Case& c : cases) {
        HookWindow window = cursor_window();
        // The change goes into the original view because that is the one the handler checks.
        window.original[window.at(kCursorSite + c.offset)] = c.value;
        const PatchRecord record = patch_handler(kCursorSite, 0x00, 0x00, hack_cursor_and_font);
        EXPECT_FALSE(hack_cursor_and_font(run, record, window.ptrs()));
        // The message names the site even when the differing byte is one of those at site + 0x5C.
        // take() is used so that each case is compared with its own output only.
        EXPECT_EQ(output.take(), "hack_cursor_and_font - The patch at 0x000217f8 doesn't match!\nAborting!\n");
        // Covers the whole window, so the area must not be cleared until all six bytes have
        // matched.
        EXPECT_TRUE(window.hack_all(kCursorSite - 0x200, window.hackable.size(), 0xEE));
    }
}

TEST_F(GraphicsHandlers, CursorAndFontAreaMustFitTheWindow) {
    // The area needs 0x4000 bytes from the site and the window has 0x3FFF. The check bytes at the
    // site are zero by default and the font bytes are planted next, so only the size can cause the
    // refusal.
    HookWindow window(static_cast<std::int64_t>(kCursorSite) - 0x10, 0x3FFF + 0x10);  // one short
    window.plant(kCursorSite + 0x5C, {0x0B, 0x67, 0x02, 0x61});
    const PatchRecord record = patch_handler(kCursorSite, 0x00, 0x00, hack_cursor_and_font);
    EXPECT_FALSE(hack_cursor_and_font(run, record, window.ptrs()));
    EXPECT_EQ(output.text(), "hack_cursor_and_font - The patch at 0x000217f8 lies outside its window!\nAborting!\n");
    EXPECT_TRUE(window.hack_all(kCursorSite - 0x10, window.hackable.size(), 0xEE));
}

// ---- read_titlescreen_file -----------------------------------------------------------------

TEST_F(GraphicsHandlers, TitleScreenSizesAndMissingFile) {
    struct Case {
        long size;  // -1: no file
        bool accepted;
        const char* message;
    };
    // The capacity is 78438 bytes: that size is accepted and one more is refused. An empty file is
    // valid and writes nothing.
    const Case cases[] = {
        {-1, false, "Unable to open binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n"},
        {0, true, ""},
        {1000, true, ""},
        {78438, true, ""},
        {78439, false, "Buffer too small for binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        // A fresh run per case, so that the group count below is that of this case alone.
        run = PatchRun{};
        // Without this a file from an earlier case could stand in for a missing one if the cases
        // were reordered.
        std::filesystem::remove(dir.path() / "bitmaps/TitleScreen.swd");
        const Bytes content = test::filled(c.size < 0 ? 0 : static_cast<std::size_t>(c.size), 0x21);
        if (c.size >= 0) test::write_file(dir.path() / "bitmaps/TitleScreen.swd", content);
        HookWindow window = window_around(kTitleSite);
        window.plant(kTitleSite, {0x04, 0x88});
        const PatchRecord record = patch_handler(kTitleSite, 0x04, 0x88, read_titlescreen_file);
        EXPECT_EQ(read_titlescreen_file(run, record, window.ptrs()), c.accepted) << c.size;
        EXPECT_EQ(output.take(), c.message) << c.size;
        // A refused file must leave no byte behind, not even the part that would have fitted, so
        // the expected written length is then 0.
        const std::size_t written = c.accepted ? content.size() : 0;
        EXPECT_EQ(window.hack(kTitleSite, written), Bytes(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(written)));
        // Checks the rest of the space up to one byte past the capacity. After a full 78438-byte
        // file that is a single byte; after a refusal it is all 78439.
        EXPECT_TRUE(window.hack_all(kTitleSite + static_cast<std::uint32_t>(written), 78439 - written, 0xEE)) << c.size;
        EXPECT_TRUE(window.hack_all(kTitleSite - 0x200, 0x200, 0xEE));
        // Success counts one group whatever the size, so the empty file counts too.
        EXPECT_EQ(run.nGraphicsDataGroups, c.accepted ? 1 : 0) << c.size;
    }
}

TEST_F(GraphicsHandlers, TitleScreenMismatchComesBeforeTheFile) {
    // No picture file at all: the check comes first and names the site.
    HookWindow window = window_around(kTitleSite);
    // The second byte is 0x89 where the record expects 0x88. Were the file opened first, the
    // message would be about the missing picture instead.
    window.plant(kTitleSite, {0x04, 0x89});
    const PatchRecord record = patch_handler(kTitleSite, 0x04, 0x88, read_titlescreen_file);
    EXPECT_FALSE(read_titlescreen_file(run, record, window.ptrs()));
    EXPECT_EQ(output.text(), "read_titlescreen_file - The patch at 0x00034559 doesn't match!\nAborting!\n");
    EXPECT_EQ(counters(), 0);
}

// ---- read_zone_subtitles_file --------------------------------------------------------------

std::uint16_t cell(const Bytes& map, std::size_t row, std::size_t column) {
    // Two bytes per cell and 64 cells per row: row 1, column 37 is at (64 + 37) * 2 = 202.
    const std::size_t at = (row * 64 + column) * 2;
    return get_le16(map.data() + at);
}

// The three parts lie back to back: a 32-byte palette at site - 0x120, a 256-byte map at site -
// 0x100, and the file's characters from the site on.
TEST_F(GraphicsHandlers, ZoneSubtitlesPlacePaletteMapAndCharacters) {
    const Bytes content = test::filled(0x3F00, 0x42);  // exactly the capacity
    test::write_file(dir.path() / "bitmaps/zones.chr", content);
    HookWindow window = window_around(kZoneSite);
    // The check bytes are 0x00 0x00, which the window's original already holds, so nothing needs
    // planting.
    const PatchRecord record = patch_handler(kZoneSite, 0x00, 0x00, read_zone_subtitles_file);
    ASSERT_TRUE(read_zone_subtitles_file(run, record, window.ptrs()));
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(window.hack(kZoneSite, content.size()), content);
    EXPECT_TRUE(window.hack_all(kZoneSite + 0x3F00, 0x100, 0xEE));
    // Stops 0x120 bytes before the site, where the palette starts, so 0xE0 bytes are checked.
    EXPECT_TRUE(window.hack_all(kZoneSite - 0x200, 0x200 - 0x120, 0xEE));  // before the palette

    // Palette: 16 colours, little-endian, the first 0x0088 and the last 0xE119.
    const Bytes palette = window.hack(kZoneSite - 0x120, 32);
    // The second colour is 0x0A88; with the low byte first the two colours read 88 00 88 0A.
    EXPECT_EQ((Bytes{palette[0], palette[1], palette[2], palette[3]}), (Bytes{0x88, 0x00, 0x88, 0x0A}));
    EXPECT_EQ((Bytes{palette[30], palette[31]}), (Bytes{0x19, 0xE1}));

    // Map: 2 rows of 64 cells: 2 blanks, 36 numbered cells, 26 blanks.
    const Bytes map = window.hack(kZoneSite - 0x100, 256);
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t column = 0; column < 64; ++column) {
            const bool numbered = column >= 2 && column < 38;
            // The numbers run on from one row to the next: row 0 goes from 0x0180 to 0x01A3 and
            // row 1 starts at 0x01A4. Blank cells are 0x0100.
            const std::uint16_t expected =
                numbered ? static_cast<std::uint16_t>((row == 0 ? 0x0180 : 0x01A4) + column - 2) : 0x0100;
            EXPECT_EQ(cell(map, row, column), expected) << row << "," << column;
        }
    }
    // The last numbered cell of each row, with its number written out so that the formula above is
    // not the only witness: 0x0180 + 35 = 0x01A3 and 0x01A4 + 35 = 0x01C7.
    EXPECT_EQ(cell(map, 0, 37), 0x01A3);
    EXPECT_EQ(cell(map, 1, 37), 0x01C7);
    // Palette, map and characters together count as one graphics group.
    EXPECT_EQ(run.nGraphicsDataGroups, 1);
    EXPECT_EQ(run.nTextStringGroups + run.nProcessorInstructions, 0);
}

TEST_F(GraphicsHandlers, ZoneSubtitleFailuresLeaveTheSiteUntouched) {
    struct Case {
        long size;  // -1: no file
        Bytes check;
        const char* message;
    };
    // One cause of failure per case: no file, a file one byte over the 0x3F00 capacity, and a file
    // of valid size whose site check fails on the second byte.
    const Case cases[] = {
        {-1, {0x00, 0x00}, "Unable to open binary file \"bitmaps/zones.chr\"!\nAborting!\n"},
        {0x3F01, {0x00, 0x00}, "Buffer too small for binary file \"bitmaps/zones.chr\"!\nAborting!\n"},
        {100, {0x00, 0x01}, "read_zone_subtitles_file - The patch at 0x0001c100 doesn't match!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "bitmaps/zones.chr");
        if (c.size >= 0) test::write_file(dir.path() / "bitmaps/zones.chr", test::filled(static_cast<std::size_t>(c.size), 1));
        HookWindow window = window_around(kZoneSite);
        window.plant(kZoneSite, c.check);
        const PatchRecord record = patch_handler(kZoneSite, 0x00, 0x00, read_zone_subtitles_file);
        EXPECT_FALSE(read_zone_subtitles_file(run, record, window.ptrs()));
        EXPECT_EQ(output.take(), c.message);
        // The range takes in the 0x120 bytes before the site, so a failed load or check must not
        // leave a palette or map behind either.
        EXPECT_TRUE(window.hack_all(kZoneSite - 0x200, window.hackable.size(), 0xEE)) << c.message;
    }
    // The run is shared by all the cases, so this covers the three failures together.
    EXPECT_EQ(counters(), 0);
}

TEST_F(GraphicsHandlers, ZoneSubtitleEmptyFileStillPlacesPaletteAndMap) {
    test::write_file(dir.path() / "bitmaps/zones.chr", Bytes{});
    HookWindow window = window_around(kZoneSite);
    const PatchRecord record = patch_handler(kZoneSite, 0x00, 0x00, read_zone_subtitles_file);
    ASSERT_TRUE(read_zone_subtitles_file(run, record, window.ptrs()));
    // No file bytes means nothing is written from the site on, not even padding.
    EXPECT_TRUE(window.hack_all(kZoneSite, 0x3F00, 0xEE));
    EXPECT_EQ(window.hack(kZoneSite - 0x120, 2), (Bytes{0x88, 0x00}));
    // The first three cells, low byte first: two blanks of 0x0100, then the first numbered cell,
    // 0x0180.
    EXPECT_EQ(window.hack(kZoneSite - 0x100, 6), (Bytes{0x00, 0x01, 0x00, 0x01, 0x80, 0x01}));
    EXPECT_EQ(run.nGraphicsDataGroups, 1);
}

// ---- through the engine --------------------------------------------------------------------

TEST_F(GraphicsHandlers, AFailingHandlerStopsItsListAfterEarlierRecords) {
    // A front-end-like list: a literal, the cursor handler, the title screen handler (no file),
    // a literal that must not be applied.
    HookWindow window(0x10000, 0x40000);
    // The window runs from 0x10000 to 0x4FFFF and holds every site in the list. The cursor area
    // ends at 0x257F7, well before the title site, so the records do not overlap.
    window.plant(0x10100, {0x12, 0x34});
    window.plant(kCursorSite + 0x5C, {0x0B, 0x67, 0x02, 0x61});
    window.plant(kTitleSite, {0x04, 0x88});
    // This original matches its record, so the last literal could be applied; only the stop before
    // it keeps it out.
    window.plant(0x10200, {0x12, 0x34});
    const PatchRecord list[] = {
        patch_lit2(0x10100, 0x12, 0x34, 0xBEEF),
        patch_handler(kCursorSite, 0x00, 0x00, hack_cursor_and_font),
        patch_handler(kTitleSite, 0x04, 0x88, read_titlescreen_file),
        patch_lit2(0x10200, 0x12, 0x34, 0xBEEF),
        patch_end(),
    };
    EXPECT_FALSE(apply_patch_list(run, list, window.ptrs()));
    EXPECT_EQ(output.text(), "Unable to open binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n");
    // The literal 0xBEEF is stored low byte first.
    EXPECT_EQ(window.hack(0x10100, 2), (Bytes{0xEF, 0xBE}));
    // The failure undoes nothing: what the literal and the cursor handler wrote stays in the
    // hackable view, so a false result can come with a partly patched window.
    EXPECT_EQ(window.hack(kCursorSite + 0x5C, 4), (Bytes{0x0B, 0x67, 0x02, 0x61}));
    EXPECT_TRUE(window.hack_all(kTitleSite, 16, 0xEE));
    EXPECT_EQ(window.hack(0x10200, 2), (Bytes{0xEE, 0xEE}));
    // One for the first literal. The cursor handler adds nothing and the second literal was not
    // reached.
    EXPECT_EQ(run.nProcessorInstructions, 1);
    EXPECT_EQ(run.nGraphicsDataGroups, 0);
}

}  // namespace
}  // namespace talv
