// The name picture pass: its table and hack_kelmorvin_name on section-form buffers.
#include <gtest/gtest.h>

#include <string>

#include "common/output.h"
#include "hooks_fake_window.h"
#include "patch/hooks/name_pictures.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::Bytes;
using test::HookWindow;

// The key ends the table, so the row count is found by walking to the first zero key.
TEST(NamePictureTable, SevenRowsThenTheEnd) {
    int rows = 0;
    while (aKelmorvinNameLocations[rows].key != 0) ++rows;
    EXPECT_EQ(rows, 7);
    const std::uint32_t aKeys[7] = {0x15BAA000, 0x15BB0800, 0x15BB7000, 0x15BBD800,
                                    0x15BC4000, 0x15BCA800, 0x15BD1000};
    for (int n = 0; n < 7; ++n) {
        EXPECT_EQ(aKelmorvinNameLocations[n].key, aKeys[n]);
        // Keys are 0x6800 apart, the size of one block, so the seven blocks lie end to end. Row 1,
        // for example, is 0x15BAA000 + 0x6800 = 0x15BB0800.
        EXPECT_EQ(aKelmorvinNameLocations[n].key, 0x15BAA000u + static_cast<std::uint32_t>(n) * 0x6800u);
        EXPECT_EQ(name_picture_key(n), aKeys[n]);
        const std::string digit = std::to_string(n);
        EXPECT_EQ(std::string(aKelmorvinNameLocations[n].palette_file), "bitmaps/subtitle-s" + digit + ".rgb");
        EXPECT_EQ(std::string(aKelmorvinNameLocations[n].char_file), "bitmaps/subtitle-s" + digit + ".chr");
    }
    // Both ends outside the table give zero, the same value that marks its end.
    EXPECT_EQ(name_picture_key(7), 0u);
    EXPECT_EQ(name_picture_key(-1), 0u);
}

class NamePictures : public ::testing::Test {
protected:
    // The step reads a row's two files by relative path, copies the block from the original side
    // of the window to the hack side and lays the pictures over the copy. Its file buffers outlive
    // a call, so the rows run earlier can affect the result.
    PatchRun run;

    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "bitmaps");
    }
    // Uses the file names from the table, so each file lands where the step will look for that
    // row.
    void write(int row, const Bytes& palette, const Bytes& chars) {
        test::write_file(dir.path() / aKelmorvinNameLocations[row].palette_file, palette);
        test::write_file(dir.path() / aKelmorvinNameLocations[row].char_file, chars);
    }
    // Section form: index 0 is the key; the window starts a little before it, as an aligned
    // mapping does.
    static HookWindow block_window(std::uint8_t seed) {
        // The arguments are the first index and the length: the window covers -0x800 up to 0x8000.
        // It leaves room on both sides of the 0x6800-byte block, where a stray write would show.
        HookWindow window(-0x800, 0x800 + 0x8000);
        window.pattern(0, 0x6800, seed);
        return window;
    }
    test::TempDir dir;
    // Declared after the folder, so it is built once the folder exists and destroyed before it.
    test::ScopedCurrentDir cwd{dir.path()};
    OutputCapture output;
};

TEST_F(NamePictures, BlockIsCopiedAfreshThenThePicturesPlaced) {
    // Files of full size replace whatever an earlier row left in the buffers, so the expected
    // bytes depend on these two files alone.
    const Bytes palette = test::filled(1024, 0x10);
    const Bytes chars = test::filled(8192, 0x80);
    write(3, palette, chars);
    HookWindow window = block_window(3);
    ASSERT_TRUE(hack_kelmorvin_name(run, 3, 0x15BBD800, window.ptrs()));
    EXPECT_EQ(output.text(), "");

    // Starts from the original block and replaces four ranges. 32 palette bytes go to 0x2A20,
    // ending at 0x2A40 where the first 1024 character bytes begin. The next two pieces go to
    // 0x6000 and 0x6400, the last ending at 0x6800, the end of the block. The rest of both files
    // is not used.
    Bytes expected = window.orig(0, 0x6800);
    std::copy(palette.begin(), palette.begin() + 32, expected.begin() + 0x2A20);
    std::copy(chars.begin(), chars.begin() + 1024, expected.begin() + 0x2A40);
    std::copy(chars.begin() + 1024, chars.begin() + 2048, expected.begin() + 0x6000);
    std::copy(chars.begin() + 2048, chars.begin() + 3072, expected.begin() + 0x6400);
    EXPECT_EQ(window.hack(0, 0x6800), expected);
    EXPECT_TRUE(window.hack_all(0x6800, 0x8000 - 0x6800, 0xEE));
    EXPECT_TRUE(window.hack_all(-0x800, 0x800, 0xEE));
    // One per file, two for the block.
    EXPECT_EQ(run.nGraphicsDataGroups, 4);
    EXPECT_EQ(run.nTextStringGroups + run.nProcessorInstructions, 0);

    // Again over the patched block: the same bytes.
    ASSERT_TRUE(hack_kelmorvin_name(run, 3, 0x15BBD800, window.ptrs()));
    // The copy is taken from the original side and not from the patched one, so running the step
    // twice changes nothing more.
    EXPECT_EQ(window.hack(0, 0x6800), expected);
}

// A short file replaces just the leading bytes of its buffer. Row 0 clears the buffers first and
// later rows do not, so rows have to run in order from 0 for the result to be repeatable.
TEST_F(NamePictures, ShortFilesKeepWhatThePreviousRowLeft) {
    write(0, {0xA1, 0xA2}, Bytes(1500, 0xC1));        // shorter than 32 and 3072
    write(1, {0xB1}, Bytes(10, 0xD1));
    HookWindow row0 = block_window(0);
    ASSERT_TRUE(hack_kelmorvin_name(run, 0, 0x15BAA000, row0.ptrs()));
    Bytes palette0(32, 0x00);
    palette0[0] = 0xA1;
    palette0[1] = 0xA2;
    EXPECT_EQ(row0.hack(0x2A20, 32), palette0);
    EXPECT_EQ(row0.hack(0x2A40, 1024), Bytes(1024, 0xC1));
    Bytes piece1(1024, 0x00);
    // The file's 1500 bytes fill the first piece and 476 bytes of the second; the rest is zero
    // because row 0 started from cleared buffers.
    std::fill(piece1.begin(), piece1.begin() + (1500 - 1024), 0xC1);
    EXPECT_EQ(row0.hack(0x6000, 1024), piece1);
    EXPECT_EQ(row0.hack(0x6400, 1024), Bytes(1024, 0x00));

    HookWindow row1 = block_window(1);
    ASSERT_TRUE(hack_kelmorvin_name(run, 1, 0x15BB0800, row1.ptrs()));
    // Row 1 supplies one palette byte, so the second byte is still row 0's 0xA2.
    Bytes palette1 = palette0;
    palette1[0] = 0xB1;
    EXPECT_EQ(row1.hack(0x2A20, 32), palette1);
    Bytes piece0(1024, 0xC1);
    // Ten new bytes lead and the other 1014 are left from row 0. The later pieces are row 0's
    // unchanged.
    std::fill(piece0.begin(), piece0.begin() + 10, 0xD1);
    EXPECT_EQ(row1.hack(0x2A40, 1024), piece0);
    EXPECT_EQ(row1.hack(0x6000, 1024), piece1);
    EXPECT_EQ(row1.hack(0x6400, 1024), Bytes(1024, 0x00));
    EXPECT_EQ(run.nGraphicsDataGroups, 8);

    // A new pass starts again from empty buffers at row 0.
    write(0, {}, {});
    HookWindow again = block_window(0);
    ASSERT_TRUE(hack_kelmorvin_name(run, 0, 0x15BAA000, again.ptrs()));
    // Without the clearing at row 0, the first byte here would still be 0xB1 from row 1. Empty
    // files are accepted.
    EXPECT_EQ(again.hack(0x2A20, 32), Bytes(32, 0x00));
    EXPECT_EQ(again.hack(0x2A40, 1024), Bytes(1024, 0x00));
}

// Key, row and both files are checked before the block is copied, so none of these failures writes
// a byte. The graphics count can still be 1: the palette is counted as soon as it has loaded, even
// if the character file then fails.
TEST_F(NamePictures, FailuresLeaveTheBlockAsItWas) {
    struct Case {
        const char* what;
        long palette_size;  // -1: no file
        long chars_size;
        int row;
        std::uint32_t key;
        const char* message;
        int graphics;
    };
    // The key for row 7 is where an eighth block would start, 0x15BD1000 + 0x6800, so the row has
    // to be refused although its key fits the spacing. The size limits are 1024 and 8192 bytes,
    // each exceeded here by one.
    const Case cases[] = {
        {"key of another row", 32, 3072, 2, 0x15BAA000,
         "Mismatch between aKelmoravinNameLocations[] & code!\nAborting!\n", 0},
        {"row past the table", 32, 3072, 7, 0x15BD7800,
         "Mismatch between aKelmoravinNameLocations[] & code!\nAborting!\n", 0},
        {"no palette file", -1, 3072, 2, 0x15BB7000,
         "Unable to open binary file \"bitmaps/subtitle-s2.rgb\"!\nAborting!\n", 0},
        {"no character file", 32, -1, 2, 0x15BB7000,
         "Unable to open binary file \"bitmaps/subtitle-s2.chr\"!\nAborting!\n", 1},
        {"palette one over", 1025, 3072, 2, 0x15BB7000,
         "Buffer too small for binary file \"bitmaps/subtitle-s2.rgb\"!\nAborting!\n", 0},
        {"characters one over", 1024, 8193, 2, 0x15BB7000,
         "Buffer too small for binary file \"bitmaps/subtitle-s2.chr\"!\nAborting!\n", 1},
    };
    for (const Case& c : cases) {
        run = PatchRun{};
        // Clears the files of the case before, so a size of -1 really means that no file exists.
        // Removing a file that is not there is no error.
        std::filesystem::remove(dir.path() / "bitmaps/subtitle-s2.rgb");
        std::filesystem::remove(dir.path() / "bitmaps/subtitle-s2.chr");
        if (c.palette_size >= 0) {
            test::write_file(dir.path() / "bitmaps/subtitle-s2.rgb", test::filled(static_cast<std::size_t>(c.palette_size), 5));
        }
        if (c.chars_size >= 0) {
            test::write_file(dir.path() / "bitmaps/subtitle-s2.chr", test::filled(static_cast<std::size_t>(c.chars_size), 6));
        }
        HookWindow window = block_window(2);
        EXPECT_FALSE(hack_kelmorvin_name(run, c.row, c.key, window.ptrs())) << c.what;
        // One capture serves all six cases, so the text has to be taken out each time for the next
        // comparison to start empty.
        EXPECT_EQ(output.take(), c.message) << c.what;
        EXPECT_TRUE(window.hack_all(-0x800, window.hackable.size(), 0xEE)) << c.what;
        EXPECT_EQ(run.nGraphicsDataGroups, c.graphics) << c.what;
    }
}

// The other side of the limit: 1024 and 8192 bytes load, while one byte more is refused above.
TEST_F(NamePictures, FilesExactlyAtCapacityAreAccepted) {
    write(6, test::filled(1024, 1), test::filled(8192, 2));
    HookWindow window = block_window(6);
    EXPECT_TRUE(hack_kelmorvin_name(run, 6, 0x15BD1000, window.ptrs()));
    EXPECT_EQ(output.text(), "");
}

// The window is one byte shorter than the 0x6800-byte block. The step refuses the block as a whole
// and does not copy the part that would fit.
TEST_F(NamePictures, BlockMustFitTheWindow) {
    write(0, Bytes(32, 1), Bytes(3072, 2));
    HookWindow window(0, 0x67FF);
    EXPECT_FALSE(hack_kelmorvin_name(run, 0, 0x15BAA000, window.ptrs()));
    EXPECT_EQ(output.text(), "hack_kelmoravin_name - The block at 0x15baa000 lies outside its window!\nAborting!\n");
    EXPECT_TRUE(window.hack_all(0, 0x67FF, 0xEE));
}

}  // namespace
}  // namespace talv
