// The ranges noted while talv-patch and talv-mix build a track from a copy of the original: on
// a real stand-in, every byte outside them is still the original's, so step 5 finds every block
// they leave untouched unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/build/built_track_check.h"
#include "edition/build/write_recorder.h"
#include "edition/check/original_check.h"
#include "edition/run/track_crc.h"
#include "tests/edition/edition_fixture.h"
#include "tests/support/crc_tables.h"

namespace talv::test {
namespace {

struct RecorderCase {
    const char* name;
    std::vector<std::string> patch_args;
    std::vector<std::string> mix_args;
};

TEST(WriteRecorder, RangesCoverEveryChange) {
    const CheckDisc disc;
    const std::vector<std::uint8_t> original = read_file(disc.paths.original);
    const std::span<const std::uint8_t> original_bytes(original);
    const BlockCrcs table = block_table(original_bytes.first(kOriginalTrackBytes));
    const RecorderCase cases[] = {
        {"default", {}, {}},
        {"-m0 and patch options", {"-alt1", "-wpn3"}, {"-m0"}},
        {"-m2", {}, {"-m2"}},
    };
    for (const RecorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        replace_file(disc.paths.original, disc.paths.hackable);
        WriteRecorder recorder(platform(), kHackableTrackPath);
        {
            const PlatformOverride noting(recorder);
            ASSERT_EQ(disc.patch(c.patch_args).exit_code, 0);
            ASSERT_EQ(disc.mix(c.mix_args).exit_code, 0);
        }
        ASSERT_FALSE(recorder.anywhere());
        ASSERT_FALSE(recorder.written().empty());

        const std::vector<std::uint8_t> built = read_file(disc.paths.hackable);
        // The gaps between the noted ranges, merged, must hold the original's bytes (zeros
        // past its end).
        std::vector<WrittenRange> ranges = recorder.written();
        std::sort(ranges.begin(), ranges.end(), [](const WrittenRange& x, const WrittenRange& y) {
            return x.offset < y.offset;
        });
        std::size_t missed = 0;  // gaps that differ
        auto check_gap = [&](std::uint64_t from, std::uint64_t to) {
            to = std::min<std::uint64_t>(to, built.size());
            const std::uint64_t kept = std::clamp<std::uint64_t>(original.size(), from, to);
            if (!std::equal(built.begin() + static_cast<std::ptrdiff_t>(from),
                            built.begin() + static_cast<std::ptrdiff_t>(kept),
                            original.begin() + static_cast<std::ptrdiff_t>(from)) ||
                std::any_of(built.begin() + static_cast<std::ptrdiff_t>(kept),
                            built.begin() + static_cast<std::ptrdiff_t>(to),
                            [](std::uint8_t b) { return b != 0; })) {
                ++missed;
            }
        };
        std::uint64_t covered = 0;  // every byte before this is inside a range or checked
        for (const WrittenRange& range : ranges) {
            if (range.offset > covered) check_gap(covered, range.offset);
            covered = std::max(covered, range.offset + range.length);
        }
        check_gap(covered, built.size());
        EXPECT_EQ(missed, 0u) << "gaps between the noted ranges that changed";
        EXPECT_EQ(first_changed_untouched_block(table, block_table(built), recorder.written()),
                  std::nullopt);
    }
}

// A write whose place is not known marks the whole file; writes to other files are not noted.
TEST(WriteRecorder, AWriteAtTheFilePositionMarksEverything) {
    const CheckDisc disc;
    replace_file(disc.paths.original, disc.paths.hackable);
    ScopedCurrentDir cwd(disc.paths.work);
    WriteRecorder recorder(platform(), kHackableTrackPath);
    Handle original = kNoHandle;
    ASSERT_EQ(recorder.open_file(kOriginalTrackPath, Access::Read, original), kErrorSuccess);
    ASSERT_EQ(recorder.close_handle(original), kErrorSuccess);
    EXPECT_FALSE(recorder.anywhere());
    Handle hackable = kNoHandle;
    ASSERT_EQ(recorder.open_file(kHackableTrackPath, Access::ReadWrite, hackable), kErrorSuccess);
    const std::uint8_t byte = 0;
    EXPECT_EQ(recorder.write_file(hackable, {&byte, 1}), kErrorSuccess);
    EXPECT_TRUE(recorder.anywhere());
    EXPECT_EQ(recorder.close_handle(hackable), kErrorSuccess);
}

}  // namespace
}  // namespace talv::test
