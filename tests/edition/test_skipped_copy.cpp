// The copy that leaves out what the remix rewrites: the seam's skip, the part the remix did not
// reach, and that part filled from the original unless talv-patch wrote there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/build/skipped_copy.h"
#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

// Follows a left-out range from the copy to its repair. Copies made through the platform seam are
// compared with a patterned source byte by byte. Two pure calculations come next: the range to
// skip, taken from where the old video area will end, and the part still missing, taken from where
// the remix really stopped. The fixture then runs fill_uncovered on a draft with a zeroed hole and
// compares the whole file afterwards. Tests that touch files make their own temporary folder, so
// no track passes from one test to another.
std::vector<std::uint8_t> counting_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The i * 7 part alone repeats every 256 bytes; i / 251 shifts it, so bytes 256 or 65536 apart
    // differ and a block copied to the wrong place shows. Zero still occurs: byte 73 is 511 + 0 +
    // 1 = 512, stored as 0.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
    return bytes;
}

// A copy made through the seam with `skipped` left out, as read back.
std::vector<std::uint8_t> copy_skipping(const TempDir& folder, const std::vector<std::uint8_t>& source,
                                        FileRange skipped) {
    const fs::path from = folder.path() / "source.iso";
    const fs::path to = folder.path() / "copy.iso";
    write_file(from, source);
    // The cases of a test share the folder, so the copy of the case before is still here. With it
    // gone, the bytes read back can only come from this call.
    fs::remove(to);
    Platform& os = system_platform();
    Handle held = kNoHandle;
    EXPECT_EQ(os.hold_file(from.string().c_str(), held), kErrorSuccess);
    EXPECT_EQ(os.copy_to_new_file(held, to.string().c_str(), skipped), kErrorSuccess);
    EXPECT_EQ(os.close_handle(held), kErrorSuccess);
    return read_file(to);
}

TEST(SkippedCopy, TheSeamLeavesTheRangeZeroAndCopiesTheRest) {
    const TempDir folder;
    // Three blocks of 65536 bytes and an odd tail of 123, so the copy also has to get a last
    // partial block right.
    const std::vector<std::uint8_t> source = counting_bytes(3 * 65536 + 123);
    struct Case {
        const char* name;
        FileRange skipped;
    };
    const Case cases[] = {
        {"nothing", {0, 0}},
        {"inside, unaligned", {1000, 70001}},
        {"from the start", {0, 65536}},
        {"to the end", {65536, 2 * 65536 + 123}},
        {"past the end", {65536 * 2, 1u << 30}},
        {"all of it", {0, 3 * 65536 + 123}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> copy = copy_skipping(folder, source, c.skipped);
        // The copy keeps the source's full length even when its end is skipped. This must stop the
        // test on failure, because the loop below indexes copy up to source.size().
        ASSERT_EQ(copy.size(), source.size());
        // A skipped range may reach past the file: 131072 + 2^30 is cut here to the size, 196731.
        const std::uint64_t end = std::min<std::uint64_t>(source.size(), c.skipped.offset + c.skipped.length);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The range is half-open: {1000, 70001} skips bytes 1000 to 71000, and byte 71001 must
            // be copied again. For {0, 0} no byte counts as skipped.
            const bool skipped = i >= c.skipped.offset && i < end;
            // Either the source's byte or zero in the skipped range (a reflink keeps the source's).
            if (skipped ? copy[i] != 0 && copy[i] != source[i] : copy[i] != source[i]) {
                FAIL() << "byte " << i << " is " << int(copy[i]);
            }
        }
    }
}

TEST(SkippedCopy, OnlyAWritingRemixWithVideosLeavesAnythingOut) {
    // Without writing, nothing will fill a gap, so the copy must be complete even though the area
    // has grown by 4096 bytes.
    EXPECT_EQ(remix_rewritten_range(false, kOldVideoAreaStart + 4096).length, 0u);
    // An end equal to the area's start means there are no videos to rewrite, so the range is
    // empty.
    EXPECT_EQ(remix_rewritten_range(true, kOldVideoAreaStart).length, 0u);
    const FileRange left_out = remix_rewritten_range(true, kOldVideoAreaStart + 4096);
    EXPECT_EQ(left_out.offset, kOldVideoAreaStart);
    EXPECT_EQ(left_out.length, 4096u);
}

TEST(SkippedCopy, TheUncoveredPartIsWhatTheRowsDidNotReach) {
    const FileRange skipped{kOldVideoAreaStart, 0x10000};
    struct Case {
        std::uint32_t next;
        FileRange expected;
    };
    // What is missing runs from next to the end of the skipped range: stopping at 0x800 leaves
    // 0x10000 - 0x800 = 0xF800 bytes. Going further than the range must give an empty result, not
    // a negative length wrapped round.
    const Case cases[] = {
        {kOldVideoAreaStart + 0x10000, {0, 0}},                                   // as predicted
        {kOldVideoAreaStart + 0x20000, {0, 0}},                                   // further
        {kOldVideoAreaStart + 0x800, {kOldVideoAreaStart + 0x800, 0x10000 - 0x800}},  // shorter
        {kOldVideoAreaStart, {kOldVideoAreaStart, 0x10000}},                      // no row
    };
    for (const Case& c : cases) {
        RemixAreas areas;
        areas.old_area.next = c.next;
        const FileRange missing = uncovered_part(skipped, areas);
        EXPECT_EQ(missing.length, c.expected.length) << std::hex << c.next;
        // An empty range has no meaningful offset, so the offset is compared only when something
        // is missing.
        if (c.expected.length != 0) {
            EXPECT_EQ(missing.offset, c.expected.offset) << std::hex << c.next;
        }
    }
    RemixAreas none;
    none.old_area.next = kOldVideoAreaStart;
    // With nothing left out of the copy, a remix that placed no row still leaves nothing to fill.
    EXPECT_EQ(uncovered_part({}, none).length, 0u);
}

// The tracks under their own names in a work folder, the draft with a hole where the copy left
// the part out.
class FillUncovered : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "english-cd");
        fs::create_directories(folder.path() / "work");
        original = counting_bytes(4 << 20);
        write_file(folder.path() / "english-cd" / "talvoren02.iso.original", original);
        draft_bytes = original;
        std::fill(draft_bytes.begin() + kHole.offset,
                  draft_bytes.begin() + static_cast<std::ptrdiff_t>(kHole.offset + kHole.length), 0);
        // The original holds 10 * 7 + 1 = 71 here, so a fill that copied too much of the original
        // would undo this byte and be noticed.
        draft_bytes[10] = 0xEE;  // a byte talv-patch changed, outside the hole
        write_file(folder.path() / "english-cd" / "draft.iso", draft_bytes);
    }
    std::vector<std::uint8_t> fill(FileRange missing, const std::vector<WrittenRange>& patched,
                                   bool anywhere, StepResult& result) {
        // kDraft is relative to the work folder, so the current directory must be that folder
        // during the fill.
        const ScopedCurrentDir cwd(folder.path() / "work");
        Handle held = kNoHandle;
        // The original stays held across the fill, which gets its handle along with both paths,
        // and is released only afterwards.
        EXPECT_EQ(system_platform().hold_file(kOriginalTrackPath, held), kErrorSuccess);
        result = fill_uncovered(missing, {kOriginalTrackPath, kDraft, held}, patched, anywhere);
        EXPECT_EQ(system_platform().close_handle(held), kErrorSuccess);
        return read_file(folder.path() / "english-cd" / "draft.iso");
    }

    // Ends at 0x329000, inside the 4 MiB tracks, so original bytes lie on both sides of the hole.
    static constexpr FileRange kHole{0x129000, 0x200000};
    static constexpr char kDraft[] = "../english-cd/draft.iso";
    TempDir folder;
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> draft_bytes;
};

TEST_F(FillUncovered, TheMissingPartGetsTheOriginalsBytesAndNothingElseChanges) {
    // The remix reached an unaligned place inside the hole; past it the original's bytes go in.
    const FileRange missing{kHole.offset + 0x12345, kHole.length - 0x12345};
    StepResult result;
    // The second patched range starts at 0x329000, the first byte after the missing part: ranges
    // that only touch are no overlap and must not stop the fill.
    const std::vector<std::uint8_t> filled =
        fill(missing, {{0, 64}, {kHole.offset + kHole.length, 4096}}, false, result);
    EXPECT_FALSE(result.stopped()) << result.why;
    // Starting from the draft keeps the first 0x12345 bytes of the hole zero in the expectation:
    // the remix counts as having written those, so the fill must leave them alone.
    std::vector<std::uint8_t> expected = draft_bytes;
    std::copy(original.begin() + static_cast<std::ptrdiff_t>(missing.offset),
              original.begin() + static_cast<std::ptrdiff_t>(missing.offset + missing.length),
              expected.begin() + static_cast<std::ptrdiff_t>(missing.offset));
    EXPECT_TRUE(filled == expected);
}

TEST_F(FillUncovered, WhereTalvPatchWroteItStopsAndWritesNothing) {
    const FileRange missing{kHole.offset + 0x1000, kHole.length - 0x1000};
    struct Case {
        const char* name;
        std::vector<WrittenRange> patched;
        bool anywhere;
    };
    // The missing part starts at 0x12A000. The second case covers 0x129000 to 0x12A000 inclusive,
    // so it overlaps by a single byte; the first has a harmless range ahead of the one that
    // matters, so looking at the first range alone is not enough.
    const Case cases[] = {
        {"a range inside", {{0, 16}, {kHole.offset + 0x5000, 1}}, false},
        {"a range over its start", {{kHole.offset, 0x1001}}, false},
        {"a write of unknown place", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepResult result;
        // The cases share one draft, which works only because a stopped fill leaves it unchanged;
        // a case that wrote would spoil the ones after it.
        const std::vector<std::uint8_t> after = fill(missing, c.patched, c.anywhere, result);
        EXPECT_TRUE(result.stopped());
        EXPECT_NE(result.why.find("MIX files changed"), std::string::npos) << result.why;
        EXPECT_TRUE(after == draft_bytes);
    }
}

TEST_F(FillUncovered, NothingMissingIsNothingToDo) {
    StepResult result;
    // Even a write of unknown place does not stop the step here: with an empty missing part there
    // is nothing it could have touched.
    EXPECT_TRUE(fill({}, {}, true, result) == draft_bytes);
    EXPECT_FALSE(result.stopped());
}

}  // namespace
}  // namespace talv::test
