/*
 * Holds the rows and limits behind the guide's tables against literal figures, then checks the
 * Markdown printed from them. Each test but the last fetches one set of figures and compares it
 * field by field; the lists are matched by position, so a changed row order fails as surely as a
 * changed number. The last test reads the finished text line by line and counts headings, tables
 * and rows. Its expected row total is built from the list lengths, so a row added to one of those
 * lists has to be entered there as well. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/guide_tables.h"

namespace talv::guide {
namespace {

// The figures below are the game's, as its format descriptions state them, written down here
// independently of the kit's tables that the guide is printed from.

TEST(GuideTables, DialogueScriptsNeedTheirLevelsMessageCountsAndSpace) {
    struct Expected {
        const char* path;
        std::uint32_t messages;
        std::uint32_t space;
        int sections;
    };
    // clang-format off
    static constexpr Expected aExpected[] = {
        {"text/script_a1.txt",  7,  308, 3},
        {"text/script_a2.txt",  8,  460, 3},
        {"text/script_a3.txt", 11,  648, 3},
        {"text/script_a4.txt",  7,  384, 3},
        {"text/script_a5.txt",  6,  528, 3},
        {"text/script_a6.txt", 16, 1032, 3},
        {"text/script_a7.txt", 18, 1184, 3},
        {"text/script_s1.txt",  5,  272, 1},
        {"text/script_s2.txt", 10,  612, 1},
        {"text/script_s3.txt", 13,  748, 1},
        {"text/script_s4.txt",  9,  536, 1},
        {"text/script_s5.txt",  8,  696, 1},
        {"text/script_s6.txt", 23, 1596, 1},
        {"text/script_s7.txt", 22, 1768, 1},
    };
    // clang-format on
    const std::vector<DialogueFile> files = dialogue_files();
    // Must be an ASSERT: the loop runs to files.size() and indexes aExpected with the same k, so a
    // longer list would read past the array.
    ASSERT_EQ(files.size(), std::size(aExpected));
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(aExpected[k].path);
        EXPECT_EQ(files[k].path, aExpected[k].path);
        EXPECT_EQ(files[k].messages, aExpected[k].messages);
        EXPECT_EQ(files[k].space, aExpected[k].space);
        EXPECT_EQ(files[k].sections, aExpected[k].sections);
    }
}

TEST(GuideTables, ScriptLimits) {
    const ScriptLimits l = script_limits();
    EXPECT_EQ(l.dialogue_line_warning, 32);
    EXPECT_EQ(l.dialogue_max_eol_delay, 63);
    EXPECT_EQ(l.weapon_strings, 40u);
    // Text takes bytes 0 to 17 of a record, and the 19th byte, at offset 18, is not text.
    EXPECT_EQ(l.weapon_text, 18u);
    EXPECT_EQ(l.weapon_record, 19u);  // 40 records take 760 bytes
    EXPECT_EQ(l.credits_lines, 383u);
    // One entry more than the 383 lines.
    EXPECT_EQ(l.credits_line_entries, 384u);
    EXPECT_EQ(l.credits_line_text, 40u);
    EXPECT_EQ(l.credits_block, 3943u);
    EXPECT_EQ(l.intro_messages, 2031u);
    // 0x20000 - 0x2000 is 122880 bytes.
    EXPECT_EQ(l.intro_data, 0x20000u - 0x2000u);  // from offset 0x2000 to the buffer's end
    EXPECT_EQ(l.slideshow_name, 21);
    EXPECT_EQ(l.slideshow_line_warning, 32);
    EXPECT_EQ(l.slideshow_max_delay, 255);
    EXPECT_EQ(l.ipl_messages, 14u);
    // 512 - 64 leaves 448 bytes.
    EXPECT_EQ(l.ipl_data, 512u - 0x40u);  // from offset 0x40 of the 512-byte block
}

TEST(GuideTables, PictureAndPatchFileSizes) {
    // largest is the size limit of the file and used the part of it that counts; they differ only
    // for the two subtitle rows.
    struct Expected {
        const char* path;
        std::uint32_t largest;
        std::uint32_t used;
    };
    // clang-format off
    static constexpr Expected aExpected[] = {
        {"bitmaps/TitleScreen.swd",                            78438, 78438},
        {"bitmaps/zones.chr",                                  16128, 16128},
        {"bitmaps/subtitle-s0.rgb` .. `bitmaps/subtitle-s6.rgb", 1024,    32},
        {"bitmaps/subtitle-s0.chr` .. `bitmaps/subtitle-s6.chr", 8192,  3072},
        {"patches/iplpatch.bin",                               13568, 13568},
    };
    // clang-format on
    const std::vector<InputFile> files = input_files();
    ASSERT_EQ(files.size(), std::size(aExpected));
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(aExpected[k].path);
        // The two subtitle paths carry backticks around their dots, so that a table cell wrapping
        // the path in backticks shows two code spans with ".." between them.
        EXPECT_EQ(files[k].path, aExpected[k].path);
        EXPECT_EQ(files[k].largest, aExpected[k].largest);
        EXPECT_EQ(files[k].used, aExpected[k].used);
    }
}

TEST(GuideTables, EveryMixFileHoldsItsVideosFrameCount) {
    // clang-format off
    static constexpr std::uint32_t aFrames[16] = {1871, 1752, 1042, 999, 468, 399, 597, 388,
                                                  376,  592,  2134, 568, 184, 177, 177, 243};
    // clang-format on
    const std::vector<Video> rows = videos();
    // The loop below always visits 16 rows, so a shorter list has to stop the test here.
    ASSERT_EQ(rows.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const int n = k + 1;
        // Builds the two-digit number with its leading zero: n = 5 gives "05", n = 12 gives "12".
        // It holds for n up to 99.
        const char two[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), '\0'};
        EXPECT_EQ(rows[k].number, k + 1);
        EXPECT_EQ(rows[k].mix_file, std::string("subtitles/talv") + two + ".mix");
        EXPECT_EQ(rows[k].subs_file, std::string("subtitles/subs") + two + ".mix");
        EXPECT_EQ(rows[k].frames, aFrames[k]);
        EXPECT_EQ(rows[k].new_area, k == 11);  // only video 12 moves to the new area
    }
}

TEST(GuideTables, RowsEachModeReadsOfItsMixFiles) {
    const std::vector<MixModeFile> files = mix_mode_files();
    // The calls below index rows 0 to 3 directly, so the size is settled first.
    ASSERT_EQ(files.size(), 4u);
    // k also decides the default: row 0 must be marked as the default mode and the other rows must
    // not.
    const auto expect = [&](std::size_t k, const char* option, const char* file, int needed) {
        SCOPED_TRACE(k);
        EXPECT_EQ(files[k].option, option);
        EXPECT_EQ(files[k].file, file);
        EXPECT_EQ(files[k].rows_needed, needed);
        EXPECT_EQ(files[k].max_rows, 16);
        EXPECT_EQ(files[k].is_default, k == 0);
    };
    expect(0, "-m1", "subsNN.mix", 2);   // rows 11 and 12 from the subs-only file
    expect(1, "-m0", "talvNN.mix", 13);  // the whole picture
    expect(2, "-m2", "talvNN.mix", 11);  // rows 0 to 10
    // "-m2" has two rows because it reads two files; 11 rows from the first and 2 from the second
    // make the 13 that "-m0" takes from one.
    expect(3, "-m2", "subsNN.mix", 2);
}

TEST(GuideTables, TrackSizes) {
    const TrackFigures t = track_figures();
    EXPECT_EQ(t.original_size, 365191168u);
    EXPECT_EQ(t.hackable_size, 377487360u);
    // The new area is exactly the room between the two track sizes: 377487360 / 2048 = 184320
    // sectors, less 365191168 / 2048 = 178316, gives 6004.
    EXPECT_EQ(t.new_area_sectors, 6004u);
    EXPECT_EQ(t.sector_size, 2048u);
    EXPECT_EQ(t.original_size % t.sector_size, 0u);
}

TEST(GuideTables, ExitCodesAndWhatALinuxShellShows) {
    struct Expected {
        std::int32_t code;
        int shell;
    };
    // A Linux shell sees only the low 8 bits of an exit code: -1 becomes 255, and 1006 = 3 * 256 +
    // 238 becomes 238. Codes from 0 to 255 stay as they are.
    static constexpr Expected aExpected[] = {{0, 0},   {-1, 255},  {2, 2},     {3, 3},   {5, 5},
                                             {8, 8},   {32, 32},   {87, 87},   {112, 112}, {1006, 238}};
    const std::vector<ExitCode> codes = exit_codes();
    ASSERT_EQ(codes.size(), std::size(aExpected));
    for (std::size_t k = 0; k < codes.size(); ++k) {
        SCOPED_TRACE(aExpected[k].code);
        EXPECT_EQ(codes[k].code, aExpected[k].code);
        EXPECT_EQ(codes[k].shell_code, aExpected[k].shell);
        EXPECT_FALSE(codes[k].meaning.empty());
    }
}

TEST(GuideTables, MarkdownTablesAreWellFormed) {
    const std::string text = guide_tables_markdown();
    // getline below splits at line feeds only, so a carriage return would stay at the end of each
    // line.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find(kTablesBegin), std::string::npos);
    EXPECT_EQ(text.find(kTablesEnd), std::string::npos);

    // Every row of a table has as many cells as its header; a table follows each heading.
    std::istringstream lines(text);
    std::string line;
    int headings = 0;
    int tables = 0;
    int rows = 0;
    std::size_t cells = 0;  // of the current table; 0 outside one
    while (std::getline(lines, line)) {
        if (line.starts_with("#### ")) ++headings;
        // Any line without a leading bar closes the current table. Two tables with no such line
        // between them would be counted as one.
        if (!line.starts_with("|")) {
            cells = 0;
            continue;
        }
        // Counts every bar, so one inside a cell's text would make its row look too wide.
        const auto bars = static_cast<std::size_t>(std::count(line.begin(), line.end(), '|'));
        // The first bar line after a gap is the header: it sets the width and adds a table, but is
        // not counted as a row.
        if (cells == 0) {
            cells = bars;
            ++tables;
            continue;
        }
        EXPECT_EQ(bars, cells) << line;
        ++rows;
    }
    EXPECT_EQ(headings, 7);
    EXPECT_EQ(tables, 7);
    // Rule lines included: 14 scripts, 14 limits, 5 files, 16 videos, 4 modes, 3 tracks, 10 codes.
    EXPECT_EQ(rows, 7 + 14 + 14 + 5 + 16 + 4 + 3 + 10);

    // Spot checks of whole printed lines, tying the layout to the figures tested above.
    EXPECT_NE(text.find("| `text/script_s6.txt` | 23 | 1596 | 1 |\n"), std::string::npos);
    EXPECT_NE(text.find("| 12 | `subtitles/talv12.mix` | `subtitles/subs12.mix` | 568 | the new video area |\n"),
              std::string::npos);
    // Only the start of this row is matched, which leaves the wording of the meaning free to
    // change.
    EXPECT_NE(text.find("| -1 | 255 |"), std::string::npos);
}

}  // namespace
}  // namespace talv::guide
