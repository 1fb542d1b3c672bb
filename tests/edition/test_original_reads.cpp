// Step 1 reads the held original a place or a piece at a time through the seam: a read that
// fails there stops it with the read's code and words, before a byte is written; a track cut
// short of a place makes that place differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "edition/check/original_check.h"
#include "edition/check/original_places.h"
#include "mix/driver/overlay_table.h"
#include "tests/edition/edition_fixture.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

// Reads that touch bytes [from, from + length) of a file fail with `code`, as a bad spot of a
// disc would; every other read is the file's.
class BadSpot : public DelegatingPlatform {
public:
    BadSpot(std::uint64_t from, std::uint64_t length, WinError code)
        : m_from(from), m_length(length), m_code(code) {}

    WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t& read) override {
        if (offset < m_from + m_length && offset + bytes.size() > m_from) {
            ++m_hits;
            read = 0;
            return m_code;
        }
        return m_inner.read_at(file, offset, bytes, read);
    }
    int hits() const { return m_hits.load(); }

private:
    std::uint64_t m_from;
    std::uint64_t m_length;
    WinError m_code;
    std::atomic<int> m_hits{0};
};

// A file held as talv-edition holds the original, let go when it goes.
class Held {
public:
    explicit Held(const fs::path& path) {
        const std::string name = path.string();
        code = platform().hold_file(name.c_str(), file);
    }
    ~Held() {
        if (code == kErrorSuccess) (void)platform().close_handle(file);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    WinError code = kErrorSuccess;
    Handle file = kNoHandle;
};

// What begin() said and printed.
struct Begun {
    StepResult result;
    std::string printed;
};

Begun begin_on(OriginalTrackCheck& check) {
    OutputCapture capture;
    const StepResult result = check.begin();
    return {result, capture.take()};
}

const std::string kUnreadable1117 = "the original track cannot be read (" + kErrorWord +
                                    "1117: the file could not be read or written)";
const std::string kUnreadable30 =
    "the original track cannot be read (" + kErrorWord + "30: the disk could not be read)";

struct SpotCase {
    const char* name;
    std::uint64_t at;
    WinError code;
    const std::string& why;
};

std::vector<SpotCase> spots_at_places() {
    const std::span<const CheckedPlace> places = checked_places();
    return {
        {"the first checked place", places.front().bytes.iso, kErrorIoDevice, kUnreadable1117},
        {"the last checked place", places.back().bytes.iso, kErrorReadFault, kUnreadable30},
        {"an overlay's video table", overlay_block_iso(aOverlayLocations[0]) + 10, kErrorIoDevice,
         kUnreadable1117},
    };
}

using OriginalReads = EditionTest;

// The stand-in passes step 1 as it is; a bad spot at any place it reads stops begin() itself
// with the read's code and the words of an original that cannot be read, and nothing printed.
TEST_F(OriginalReads, AFailedReadAtAPlaceStopsStep1WithItsCodeAndWords) {
    const Held held(suite->standin.paths.original);
    ASSERT_EQ(held.code, kErrorSuccess);
    {
        OriginalTrackCheck check(held.file);
        const Begun begun = begin_on(check);
        ASSERT_FALSE(begun.result.stopped()) << begun.result.why << begun.printed;
        std::uint32_t crc = 0;
        BlockCrcs blocks;
        OutputCapture quiet;
        ASSERT_FALSE(check.end(crc, blocks).stopped());
        EXPECT_EQ(crc, file_crc32(suite->standin.paths.original));
    }
    for (const SpotCase& c : spots_at_places()) {
        SCOPED_TRACE(c.name);
        BadSpot spot(c.at, 1, c.code);
        PlatformOverride use(spot);
        OriginalTrackCheck check(held.file);
        const Begun begun = begin_on(check);
        EXPECT_GT(spot.hits(), 0);
        EXPECT_EQ(begun.result.exit_code, static_cast<int>(c.code));
        EXPECT_EQ(begun.result.why, c.why);
        EXPECT_EQ(begun.printed, "");
    }
}

// The whole run: step 1's stop, with no CRC line and no step 2, and neither track written.
TEST_F(OriginalReads, AFailedReadAtAPlaceWritesNothing) {
    const fs::path draft = suite->standin.paths.root / "english-cd/talvoren02.iso.draft";
    for (const SpotCase& c : spots_at_places()) {
        SCOPED_TRACE(c.name);
        const std::uint64_t hackable = file_hash(suite->standin.paths.hackable);
        BadSpot spot(c.at, 1, c.code);
        RunResult run{};
        {
            PlatformOverride use(spot);
            run = suite->run_edition({});
        }
        EXPECT_EQ(run.exit_code, static_cast<int>(c.code));
        EXPECT_EQ(run.output, "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n"
                              "\nEnglish edition NOT built: step 1 (the original track) stopped: " +
                                  c.why + ".\n");
        EXPECT_EQ(file_hash(suite->standin.paths.hackable), hackable);
        EXPECT_FALSE(fs::exists(draft));
        EXPECT_TRUE(suite->standin.tracks_unchanged());
    }
}

// The middle of the widest stretch between two places, which only the CRC's reads cross.
std::uint64_t between_places() {
    std::vector<std::uint64_t> starts = {0, kOriginalTrackBytes};
    for (const CheckedPlace& place : checked_places()) {
        starts.push_back(place.bytes.iso);
        if (place.either) starts.push_back(place.either->iso);
    }
    std::sort(starts.begin(), starts.end());
    std::uint64_t from = 0;
    std::uint64_t widest = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        if (starts[i] - starts[i - 1] > widest) {
            widest = starts[i] - starts[i - 1];
            from = starts[i - 1];
        }
    }
    return from + widest / 2;
}

// A bad spot that no place reads: begin() passes, the CRC's reads stop end() with the code, and
// the run's step 2, which ran beside them, says nothing.
TEST_F(OriginalReads, AFailedCrcReadPastThePlacesStopsTheSecondHalf) {
    BadSpot spot(between_places(), 1, kErrorIoDevice);
    {
        const Held held(suite->standin.paths.original);
        ASSERT_EQ(held.code, kErrorSuccess);
        PlatformOverride use(spot);
        OriginalTrackCheck check(held.file);
        const Begun begun = begin_on(check);
        ASSERT_FALSE(begun.result.stopped()) << begun.result.why;
        std::uint32_t crc = 0;
        BlockCrcs blocks;
        OutputCapture capture;
        const StepResult ended = check.end(crc, blocks);
        EXPECT_EQ(ended.exit_code, static_cast<int>(kErrorIoDevice));
        EXPECT_EQ(ended.why, kUnreadable1117);
        EXPECT_EQ(capture.take(), "");
    }
    EXPECT_GT(spot.hits(), 0);
    RunResult run{};
    {
        PlatformOverride use(spot);
        run = suite->run_edition({"-check"});
    }
    EXPECT_EQ(run.exit_code, static_cast<int>(kErrorIoDevice));
    EXPECT_EQ(run.output, "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n"
                          "\nEnglish edition NOT built: step 1 (the original track) stopped: " +
                              kUnreadable1117 + ".\n");
}

struct ScanCase {
    const char* name;
    std::uint64_t size;     // of a track of zeros
    std::uint64_t spot;     // where its reads fail
    const char* verdict;    // why begin() stops when they do not
};

constexpr std::uint64_t kTrackBytes = kOriginalTrackBytes;

// clang-format off
const ScanCase aScanCases[] = {
    {"a postgap",             kTrackBytes + 0x200000, kTrackBytes + 0x100000,
     "the original track is another release of the game, or a damaged dump"},
    {"a raw-sized track",     2352 * 1000,            2352 * 500 + 6,
     "the original track has the wrong size"},
    {"a track longer by one", kTrackBytes + 1,        kTrackBytes,
     "the original track is another release of the game, or a damaged dump"},
};
// clang-format on

// The scans of a track of another size (for raw sectors, for data past the original's end) read
// in pieces: a piece that fails stops step 1 with its code before any verdict on the track.
TEST(OriginalScans, AFailedReadInAScanStopsStep1WithItsCode) {
    const TempDir folder;
    for (const ScanCase& c : aScanCases) {
        SCOPED_TRACE(c.name);
        const fs::path track = folder.path() / "track.iso";
        write_file(track, std::vector<std::uint8_t>{});
        fs::resize_file(track, c.size);
        const Held held(track);
        ASSERT_EQ(held.code, kErrorSuccess);
        {
            OriginalTrackCheck check(held.file);
            const Begun begun = begin_on(check);
            EXPECT_EQ(begun.result.exit_code, -1);
            EXPECT_EQ(begun.result.why, c.verdict) << begun.printed;
        }
        BadSpot spot(c.spot, 1, kErrorIoDevice);
        PlatformOverride use(spot);
        OriginalTrackCheck check(held.file);
        const Begun begun = begin_on(check);
        EXPECT_GT(spot.hits(), 0);
        EXPECT_EQ(begun.result.exit_code, static_cast<int>(kErrorIoDevice));
        EXPECT_EQ(begun.result.why, kUnreadable1117);
        EXPECT_EQ(begun.printed, "");
    }
}

// Whether the bytes of a place fit in the first `size` bytes of a track.
bool fits(const PlaceBytes& bytes, std::uint64_t size) {
    return bytes.iso + bytes.expected.size() <= size;
}

// The stand-in read only up to a cut: every place that does not fit before it differs, the rest
// pass, and no read failed.
TEST_F(OriginalReads, ATrackShorterThanThePlacesHasThoseThatDoNotFitDiffer) {
    const std::span<const CheckedPlace> places = checked_places();
    const Held held(suite->standin.paths.original);
    ASSERT_EQ(held.code, kErrorSuccess);
    for (const std::uint64_t cut :
         {std::uint64_t{0}, std::uint64_t{places[places.size() / 2].bytes.iso} + 1,
          std::uint64_t{places.back().bytes.iso}, kTrackBytes}) {
        SCOPED_TRACE(cut);
        int differ = 0;
        std::uint32_t first = 0;
        for (const CheckedPlace& place : places) {
            if (fits(place.bytes, cut) || (place.either && fits(*place.either, cut))) continue;
            if (differ++ == 0) first = place.bytes.iso;
        }
        TrackReader track(held.file, cut);
        const PlaceComparison compared = compare_places(track);
        EXPECT_EQ(track.failure(), kErrorSuccess);
        EXPECT_EQ(compared.checked, static_cast<int>(places.size()));
        EXPECT_EQ(compared.differ, differ);
        if (differ > 0) {
            EXPECT_EQ(compared.first_differing, first);
        }
    }
}

}  // namespace
}  // namespace talv::test
