/*
 * Runs TrackPair, TrackView and copy_original_range against real files in a temporary folder and
 * checks results, pointers, file bytes and the exact order of platform calls. In most tests a
 * RecordingPlatform put in place by PlatformOverride logs the calls, counts open handles and
 * mapped views, and can make the nth call of one kind fail. Control runs the same way throughout:
 * write the tracks, open the pair, map a view, finish or drop the view, close the pair, then read
 * the hackable track back. The recorder is declared first, then the override, then the pair and
 * view, so that C++'s reverse destruction order releases views and handles while the recorder is
 * still in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/output.h"
#include "common/track_pair.h"
#include "tests/common/recording_platform.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::Call;
using test::RecordingPlatform;
using Calls = std::vector<std::string>;

// The granularity handed to the recorder, which the expected aligned starts depend on: with 4 KiB
// steps 0x9000 would already be aligned and the misalignment there would be 0.
constexpr std::uint32_t k64K = 0x10000;
constexpr std::size_t kWindow = 0x100000;
// Large enough for the furthest window used here: region 0x130000 plus 0x100000 ends at 0x230000,
// which leaves 0x10000 bytes to spare.
constexpr std::uint64_t kTrackSize = 0x240000;

// Expected whenever the original cannot be opened, whether it is missing or held by someone else.
// Output is compared whole, so the text must end right after "Aborting!" with no newline.
const std::string kNoOriginal =
    "Unable to open original ISO track \"../english-cd/talvoren02.iso.original\" for "
    "reading!\nAborting!";
const std::string kNoHackable =
    "Unable to open hackable ISO track \"../english-cd/talvoren02.iso\" for writing!\nAborting!";

// The calls of a successful open(0). Each file is mapped before the next is opened, so a failure
// on the original leaves the hackable track untouched.
const Calls kOpened = {"open original read", "mapping original max 0x0",
                       "open hackable read-write", "mapping hackable max 0x0"};
// Both mappings go before both files, and the hackable side goes before the original within each
// kind.
const Calls kClosed = {"close hackable mapping", "close original mapping", "close hackable",
                       "close original"};

// Joins expected call lists. The left side is taken by value, so the shared constants stay
// unchanged; a braced list needs Calls in front of it to be an operand.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes that differ from their neighbours, so a pointer that is off by any amount shows.
std::vector<std::uint8_t> track_bytes(std::uint64_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The seed is fixed, so every call gives the same sequence and a shorter result is a prefix of
    // a longer one. write_tracks and original_at both rely on that.
    std::uint32_t state = 0x12345678;
    for (auto& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the bytes are the same on every
        // host. The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// A working folder with ../english-cd/ beside it, the way both programs find the tracks.
class TrackPairTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "english-cd");
        fs::create_directories(folder.path() / "work");
        // The tracks are opened by paths relative to the current folder, so the test must stand in
        // work for ../english-cd to lead to the files written here.
        cwd = std::make_unique<test::ScopedCurrentDir>(folder.path() / "work");
    }
    fs::path original_path() const { return folder.path() / "english-cd/talvoren02.iso.original"; }
    fs::path hackable_path() const { return folder.path() / "english-cd/talvoren02.iso"; }

    // The hackable track is a copy of the original's first hackable_size bytes, or zeros.
    void write_tracks(std::uint64_t original_size, std::uint64_t hackable_size,
                      bool hackable_copy = true) {
        original = track_bytes(original_size);
        test::write_file(original_path(), original);
        std::vector<std::uint8_t> hackable(hackable_size, 0);
        if (hackable_copy) {
            // The temporary vector lives until the end of the full statement, so its iterator
            // stays valid during the copy. Generating hackable_size bytes afresh also works when
            // the hackable track is longer than the original.
            std::copy_n(track_bytes(hackable_size).begin(), hackable_size, hackable.begin());
        }
        test::write_file(hackable_path(), hackable);
    }
    // Gives the expected bytes from memory, not from the file. Call it after write_tracks, with
    // offset + count no larger than the original's size, since nothing here checks the range.
    std::vector<std::uint8_t> original_at(std::uint64_t offset, std::size_t count) const {
        return {original.begin() + static_cast<std::ptrdiff_t>(offset),
                original.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }

    // Declared before cwd, so it is destroyed after it: the current folder is let go before the
    // temporary folder that contains it.
    test::TempDir folder;
    std::unique_ptr<test::ScopedCurrentDir> cwd;
    std::vector<std::uint8_t> original;
};

// Copies the bytes out so that EXPECT_EQ compares contents instead of addresses; p must be
// readable for count bytes.
std::vector<std::uint8_t> bytes_at(const std::uint8_t* p, std::size_t count) {
    return {p, p + count};
}

TEST_F(TrackPairTest, OpensInOrderAndOnFailurePrintsItsMessageAndClosesWhatItOpened) {
    // nth counts calls of the kind named by fault, and 0 injects nothing, in which case fault is
    // only a filler. injected is what the platform call returns, code what open() must return.
    struct Case {
        const char* what;
        bool original_exists, hackable_exists, hackable_held;
        Call fault;
        int nth;
        WinError injected;
        WinError code;
        std::string output;
        Calls calls;
    };
    // The original's mapping is created first, so Mapping 1 hits the original and Mapping 2 the
    // hackable. A file that cannot be opened gives its own message, while a failed mapping gives
    // the generic one with the error number, 8 or 112.
    const Case cases[] = {
        {"both open", true, true, false, Call::Open, 0, 0, kErrorSuccess, "", kOpened},
        {"original missing", false, true, false, Call::Open, 0, 0, kErrorFileNotFound,
         kNoOriginal, {"open original read"}},
        {"original mapping fails", true, true, false, Call::Mapping, 1, kErrorNotEnoughMemory,
         kErrorNotEnoughMemory, "Windows error 8!\nAborting!",
         {"open original read", "mapping original max 0x0", "close original"}},
        {"hackable missing", true, false, false, Call::Open, 0, 0, kErrorFileNotFound,
         kNoHackable,
         {"open original read", "mapping original max 0x0", "open hackable read-write",
          "close original mapping", "close original"}},
        {"hackable held", true, true, true, Call::Open, 0, 0, kErrorSharingViolation, kNoHackable,
         {"open original read", "mapping original max 0x0", "open hackable read-write",
          "close original mapping", "close original"}},
        {"hackable mapping fails", true, true, false, Call::Mapping, 2, kErrorDiskFull,
         kErrorDiskFull, "Windows error 112!\nAborting!",
         kOpened + Calls{"close original mapping", "close hackable", "close original"}},
    };
    for (const Case& c : cases) {
        // Each case starts from two new files. The case before may have removed one already, which
        // fs::remove does not treat as an error.
        fs::remove(original_path());
        fs::remove(hackable_path());
        write_tracks(0x20000, 0x20000);
        if (!c.original_exists) fs::remove(original_path());
        if (!c.hackable_exists) fs::remove(hackable_path());
        Handle holder = kNoHandle;
        if (c.hackable_held) {
            // Opened before the recorder is put in place, so this handle appears neither in the
            // expected calls nor in the open_handles() count, which must be 0 while it is still
            // held.
            ASSERT_EQ(system_platform().open_file(kHackableTrackPath, Access::Read, holder), 0u);
        }
        RecordingPlatform recorder;
        if (c.nth != 0) recorder.fail(c.fault, c.nth, c.injected);
        PlatformOverride use(recorder);
        OutputCapture output;
        TrackPair pair;
        EXPECT_EQ(pair.open(0), c.code) << c.what;
        EXPECT_EQ(output.text(), c.output) << c.what;
        EXPECT_EQ(recorder.calls(), c.calls) << c.what;
        if (c.code == kErrorSuccess) {
            recorder.forget_calls();
            // Only a successful open leaves something to close. After a failure the closes are
            // already part of c.calls, because open() itself undoes what it had done.
            pair.close();
            EXPECT_EQ(recorder.calls(), kClosed);
        }
        EXPECT_EQ(recorder.open_handles(), 0u) << c.what;
        // One comparison covers four handles: with kNoHandle as zero, a bit left in any of them
        // shows in the result.
        EXPECT_EQ(pair.original_file() | pair.original_mapping() | pair.hackable_file() |
                      pair.hackable_mapping(),
                  kNoHandle)
            << c.what;
        // Only the holder of this case; the pair's own closes are checked above.
        if (holder != kNoHandle) (void)system_platform().close_handle(holder);
    }
}

// While one program holds the pair, another (here: a second open in this process) cannot.
TEST_F(TrackPairTest, AHeldPairCannotBeOpenedAgain) {
    write_tracks(0x20000, 0x20000);
    TrackPair first;
    ASSERT_EQ(first.open(0), kErrorSuccess);
    OutputCapture output;
    TrackPair second;
    EXPECT_EQ(second.open(0), kErrorSharingViolation);
    // The original is the first file opened, so the refusal is met there and the message names the
    // original although the file exists.
    EXPECT_EQ(output.take(), kNoOriginal);
    first.close();
    // The same object is used again, so a failed open must leave it ready for another try.
    EXPECT_EQ(second.open(0), kErrorSuccess);
    second.close();
}

// The aligned start A is R rounded down to 64 KiB and m is R - A. For R = 0x126800, A is 0x120000
// and m is 0x6800, so the window starts at RAM 0x10000 - 0x6800 = 0x9800 and ends 0x100000 later,
// at 0x109800.
TEST_F(TrackPairTest, AWindowMapsBothTracksFromTheAlignedStartWithBothPointerForms) {
    struct Case {
        std::uint32_t region_start;   // R
        std::uint32_t aligned_start;  // A
        std::uint32_t misalignment;   // m
        std::uint32_t ram_first;      // lowest RAM address inside the window: 0x10000 - m
        std::uint32_t ram_end;        // first RAM address past the window
    };
    const Case cases[] = {
        {0x009000, 0x000000, 0x9000, 0x7000, 0x107000},
        {0x126800, 0x120000, 0x6800, 0x9800, 0x109800},
        {0x130000, 0x130000, 0x0000, 0x10000, 0x110000},
    };
    write_tracks(kTrackSize, kTrackSize);
    for (const Case& c : cases) {
        RecordingPlatform recorder(k64K);
        PlatformOverride use(recorder);
        TrackPair pair;
        ASSERT_EQ(pair.open(0), kErrorSuccess);
        // Drops the calls of open(), so the list compared at the end starts with the two views.
        recorder.forget_calls();
        TrackView window;
        ASSERT_EQ(window.map_window(pair, c.region_start, kWindow), kErrorSuccess);
        EXPECT_EQ(window.aligned_start(), c.aligned_start);
        EXPECT_EQ(window.misalignment(), c.misalignment);
        EXPECT_EQ(window.length(), kWindow);

        // RAM form: RAM 0x10000 is ISO R; the window reaches from 0x10000 - m to ram_end.
        const WindowPtrs ram = window.ram();
        EXPECT_EQ(bytes_at(ram.orig(0x10000), 16), original_at(c.region_start, 16));
        EXPECT_EQ(bytes_at(ram.orig(c.ram_first), 16), original_at(c.aligned_start, 16));
        EXPECT_EQ(ram.orig(0x10000), window.original_view() + c.misalignment);
        EXPECT_EQ(ram.hack(0x10000), window.hackable_view() + c.misalignment);
        // The four one-byte checks pin both edges: ram_first is inside and ram_end is the first
        // address outside. The next two show that a range may fill the whole window but not pass
        // it by one byte.
        EXPECT_TRUE(ram.contains(c.ram_first, 1));
        EXPECT_FALSE(ram.contains(c.ram_first - 1, 1));
        EXPECT_TRUE(ram.contains(c.ram_end - 1, 1));
        EXPECT_FALSE(ram.contains(c.ram_end, 1));
        EXPECT_TRUE(ram.contains(c.ram_first, kWindow));
        EXPECT_FALSE(ram.contains(c.ram_first, kWindow + 1));

        // Section form: + k is ISO R + k, up to the window's end at A + 0x100000.
        const WindowPtrs section = window.section();
        // The bytes from R to the window's end, fewer than kWindow by the misalignment: for m =
        // 0x6800 it is 0xF9800.
        const std::uint32_t section_end = static_cast<std::uint32_t>(kWindow) - c.misalignment;
        EXPECT_EQ(bytes_at(section.orig(0), 16), original_at(c.region_start, 16));
        EXPECT_EQ(bytes_at(section.orig(section_end - 16), 16),
                  original_at(c.aligned_start + kWindow - 16, 16));
        // A section offset k and RAM address 0x10000 + k name the same byte.
        EXPECT_EQ(section.hack(0x1234), ram.hack(0x11234));
        EXPECT_TRUE(section.contains(section_end - 1, 1));
        EXPECT_FALSE(section.contains(section_end, 1));
        // Starts on the last byte inside but runs one past the end, so checking the start alone
        // would not be enough.
        EXPECT_FALSE(section.contains(section_end - 1, 2));

        // True asks for the flush that heads the release calls below; the single read-only view
        // further down passes false and records only unmaps.
        EXPECT_EQ(window.finish(true), kErrorSuccess);
        pair.close();
        char view[32];
        std::snprintf(view, sizeof view, "0x%x+0x100000", c.aligned_start);
        EXPECT_EQ(recorder.calls(),
                  (Calls{std::string("view original ") + view, std::string("view hackable ") + view,
                         "flush hackable", "unmap hackable", "unmap original"} +
                   kClosed));
    }
}

TEST_F(TrackPairTest, CopyOriginalRangeCopiesOnlyInsideTheWindow) {
    // The hackable track starts as zeros, so copied bytes stand out from those that must stay
    // untouched.
    write_tracks(kTrackSize, kTrackSize, /*hackable_copy=*/false);
    RecordingPlatform recorder(k64K);
    PlatformOverride use(recorder);
    TrackPair pair;
    ASSERT_EQ(pair.open(0), kErrorSuccess);
    TrackView window;
    ASSERT_EQ(window.map_window(pair, 0x126800, kWindow), kErrorSuccess);
    // 0x6800 is the misalignment of 0x126800, so this is 0xF9800 and lies at ISO 0x126800 +
    // 0xF9800 = 0x220000, the end of the window.
    const std::uint32_t section_end = static_cast<std::uint32_t>(kWindow) - 0x6800;

    EXPECT_TRUE(copy_original_range(window, 0x100, 0x40));
    EXPECT_TRUE(copy_original_range(window, section_end - 0x10, 0x10));  // up to the end
    // Same start as the copy before but one byte longer. It is refused as a whole, not cut down to
    // what fits.
    EXPECT_FALSE(copy_original_range(window, section_end - 0x10, 0x11));
    EXPECT_FALSE(copy_original_range(window, section_end, 1));
    ASSERT_EQ(window.finish(true), kErrorSuccess);
    pair.close();

    const auto hackable = [&](std::uint64_t offset, std::size_t count) {
        return test::read_file_range(hackable_path(), offset, count);
    };
    const std::vector<std::uint8_t> zero(1, 0);
    EXPECT_EQ(hackable(0x126800 + 0x100, 0x40), original_at(0x126800 + 0x100, 0x40));
    // The bytes just before and just after the copied 0x40 must still be zero, which catches a
    // start or length off by one.
    EXPECT_EQ(hackable(0x126800 + 0xFF, 1), zero);
    EXPECT_EQ(hackable(0x126800 + 0x140, 1), zero);
    EXPECT_EQ(hackable(0x220000 - 0x10, 0x10), original_at(0x220000 - 0x10, 0x10));
    EXPECT_EQ(hackable(0x220000 - 0x11, 1), zero);
    EXPECT_EQ(hackable(0x220000, 1), zero);  // the refused copies wrote nothing
}

// Whatever fails while a window is mapped, what was written reaches the hackable track and the
// pair is closed in order.
TEST_F(TrackPairTest, AFailureWhileAWindowIsMappedFlushesWhatWasWrittenAndClosesThePair) {
    // The full release of a mapped window: the flush must come while the hackable view still
    // exists.
    const Calls kUnmapped = {"flush hackable", "unmap hackable", "unmap original"};
    struct Case {
        const char* what;
        Call fault;
        int nth;
        bool step_fails;  // the window is dropped unfinished instead
        WinError code;
        Calls calls;
    };
    // After a failed call, finish() goes through the release again for whatever is still mapped,
    // before the pair closes. If the first unmap fails, the hackable view is flushed and unmapped
    // again; if the second fails, only the original is left to repeat. The injected fault hits one
    // call, so the repeat succeeds.
    const Case cases[] = {
        {"flush fails", Call::Flush, 1, false, kErrorWriteFault,
         Calls{"flush hackable"} + kUnmapped + kClosed},
        {"hackable unmap fails", Call::Unmap, 1, false, kErrorInvalidAddress,
         Calls{"flush hackable", "unmap hackable"} + kUnmapped + kClosed},
        {"original unmap fails", Call::Unmap, 2, false, kErrorInvalidAddress,
         kUnmapped + Calls{"unmap original"} + kClosed},
        {"a step fails", Call::Open, 0, true, kErrorSuccess, kUnmapped + kClosed},
    };
    const std::vector<std::uint8_t> marker = {0xDE, 0xAD, 0xBE, 0xEF};
    for (const Case& c : cases) {
        // Written anew for each case; otherwise the marker left by the case before would satisfy
        // the last check.
        write_tracks(kTrackSize, kTrackSize);
        RecordingPlatform recorder(k64K);
        if (c.nth != 0) recorder.fail(c.fault, c.nth, c.code);
        PlatformOverride use(recorder);
        OutputCapture output;
        TrackPair pair;
        ASSERT_EQ(pair.open(0), kErrorSuccess);
        TrackView window;
        ASSERT_EQ(window.map_window(pair, 0x9000, kWindow), kErrorSuccess);
        recorder.forget_calls();
        // RAM 0x10100 is 0x100 past the region start, so the marker lands at ISO 0x9000 + 0x100 =
        // 0x9100, where it is read back below.
        std::copy(marker.begin(), marker.end(), window.ram().hack(0x10100));

        if (c.step_fails) {
            // The views move into a local that dies at the end of this block, so its destructor
            // must flush and unmap before pair.close() runs.
            const TrackView dropped = std::move(window);
        } else {
            EXPECT_EQ(window.finish(true), c.code) << c.what;
        }
        pair.close();
        EXPECT_EQ(recorder.calls(), c.calls) << c.what;
        EXPECT_EQ(recorder.mapped_views(), 0u) << c.what;
        EXPECT_EQ(recorder.open_handles(), 0u) << c.what;
        EXPECT_EQ(output.text(), "") << c.what;
        EXPECT_EQ(test::read_file_range(hackable_path(), 0x9100, 4), marker) << c.what;
    }
}

TEST_F(TrackPairTest, AViewThatCannotBeMappedLeavesNoViewAndPrintsNothing) {
    struct Case {
        const char* what;
        std::uint64_t original_size, hackable_size;
        std::uint32_t region_start;
        Call fault;
        int nth;
        WinError code;
        Calls calls;
    };
    // With nth 0 the file sizes alone cause the failure. A window that starts inside a file but
    // runs past its end gives access denied; one that starts past the end, such as 0x120000 in a
    // file of 0x100000 bytes, gives invalid parameter. The original is viewed first, so it must be
    // unmapped again when the hackable view fails.
    const Case cases[] = {
        {"hackable ends inside the window", kTrackSize, 0x80000, 0x9000, Call::Open, 0,
         kErrorAccessDenied,
         {"view original 0x0+0x100000", "view hackable 0x0+0x100000", "unmap original"}},
        {"window starts past the hackable's end", kTrackSize, 0x100000, 0x126800, Call::Open, 0,
         kErrorInvalidParameter,
         {"view original 0x120000+0x100000", "view hackable 0x120000+0x100000",
          "unmap original"}},
        {"original ends inside the window", 0x80000, kTrackSize, 0x9000, Call::Open, 0,
         kErrorAccessDenied, {"view original 0x0+0x100000"}},
        {"hackable view refused", kTrackSize, kTrackSize, 0x9000, Call::View, 2,
         kErrorNotEnoughMemory,
         {"view original 0x0+0x100000", "view hackable 0x0+0x100000", "unmap original"}},
    };
    for (const Case& c : cases) {
        write_tracks(c.original_size, c.hackable_size);
        RecordingPlatform recorder(k64K);
        if (c.nth != 0) recorder.fail(c.fault, c.nth, c.code);
        PlatformOverride use(recorder);
        OutputCapture output;
        TrackPair pair;
        ASSERT_EQ(pair.open(0), kErrorSuccess);
        recorder.forget_calls();
        TrackView window;
        EXPECT_EQ(window.map_window(pair, c.region_start, kWindow), c.code) << c.what;
        EXPECT_EQ(window.original_view(), nullptr);
        EXPECT_EQ(window.hackable_view(), nullptr);
        EXPECT_EQ(recorder.calls(), c.calls) << c.what;
        EXPECT_EQ(recorder.mapped_views(), 0u) << c.what;
        EXPECT_EQ(output.text(), "") << c.what;
        pair.close();
        // A refused read-write view must not have lengthened the hackable track.
        EXPECT_EQ(fs::file_size(hackable_path()), c.hackable_size) << c.what;
    }
}

// A single view whose unmap fails is unmapped once more, so it cannot keep the track held after
// the pair is closed; the first failure is still the result.
TEST_F(TrackPairTest, ASingleViewWhoseUnmapFailsIsUnmappedOnceMore) {
    write_tracks(kTrackSize, kTrackSize);
    RecordingPlatform recorder(k64K);
    PlatformOverride use(recorder);
    TrackPair pair;
    ASSERT_EQ(pair.open(0), kErrorSuccess);
    TrackView view;
    ASSERT_EQ(view.map_single(pair.original_mapping(), Access::Read, pair.granularity(), 0x12000,
                              0x1000),
              kErrorSuccess);
    // Only the first unmap fails. The second goes through, which is why no view is left mapped
    // although finish() returns an error.
    recorder.fail(Call::Unmap, 1, kErrorInvalidAddress);
    recorder.forget_calls();
    EXPECT_EQ(view.finish(false), kErrorInvalidAddress);
    EXPECT_EQ(recorder.calls(),
              (std::vector<std::string>{"unmap original", "unmap original"}));
    EXPECT_EQ(recorder.mapped_views(), 0u);
    EXPECT_EQ(view.original_view(), nullptr);
    pair.close();
    EXPECT_EQ(recorder.open_handles(), 0u);
}

// A pair or view that goes out of scope held releases itself in the order finish() and close()
// use; what was moved from releases nothing, so each call happens once.
TEST_F(TrackPairTest, WhatGoesOutOfScopeHeldIsReleasedOnceInOrder) {
    const std::vector<std::uint8_t> marker = {0xC0, 0xFF, 0xEE, 0x42};
    write_tracks(kTrackSize, kTrackSize);
    RecordingPlatform recorder(k64K);
    PlatformOverride use(recorder);
    {
        // Locals die in reverse order: window, first, pair, moved_from. The views are therefore
        // released before the handles beneath them, and the two emptied objects must add no calls
        // of their own.
        TrackPair moved_from;
        ASSERT_EQ(moved_from.open(0), kErrorSuccess);
        const TrackPair pair = std::move(moved_from);
        EXPECT_EQ(moved_from.hackable_mapping(), kNoHandle);
        TrackView first;
        ASSERT_EQ(first.map_window(pair, 0x9000, kWindow), kErrorSuccess);
        recorder.forget_calls();
        std::copy(marker.begin(), marker.end(), first.ram().hack(0x10200));
        TrackView window = std::move(first);
        EXPECT_EQ(first.hackable_view(), nullptr);
        // The pointer forms must work from the new owner, on the same mapped bytes.
        EXPECT_EQ(window.ram().hack(0x10200)[0], 0xC0);
    }
    EXPECT_EQ(recorder.calls(),
              (Calls{"flush hackable", "unmap hackable", "unmap original"} + kClosed));
    EXPECT_EQ(recorder.mapped_views(), 0u);
    EXPECT_EQ(recorder.open_handles(), 0u);
    EXPECT_EQ(test::read_file_range(hackable_path(), 0x9200, 4), marker);
}

// talv-mix's larger mapping grows a shorter hackable track with zeros; 0 leaves it as it is.
TEST_F(TrackPairTest, TheHackableMappingsMaximumSizeGrowsTheTrack) {
    struct Case { std::uint64_t max_size, size_after; };
    // The size grows to 0x300000 when the maximum is larger than the track, but a smaller maximum
    // such as 0x100000 does not shorten it.
    const Case cases[] = {{0, kTrackSize}, {0x300000, 0x300000}, {0x100000, kTrackSize}};
    for (const Case& c : cases) {
        write_tracks(kTrackSize, kTrackSize);
        RecordingPlatform recorder(k64K);
        PlatformOverride use(recorder);
        TrackPair pair;
        ASSERT_EQ(pair.open(c.max_size), kErrorSuccess);
        // Only the grown track reaches this far; in the other cases 0x2F8000 lies past the end of
        // the file.
        if (c.size_after > kTrackSize) {
            TrackView tail;
            ASSERT_EQ(tail.map_single(pair.hackable_mapping(), Access::ReadWrite,
                                      pair.granularity(), 0x2F8000, 0x8000),
                      kErrorSuccess);
            // 0x2F8000 rounds down to 0x2F0000, yet region() starts at the requested offset, so
            // index 0x7FFF is file offset 0x2FFFFF.
            EXPECT_EQ(tail.aligned_start(), 0x2F0000u);
            EXPECT_EQ(tail.region()[0], 0);
            tail.region()[0x7FFF] = 0x77;  // the new last byte
            EXPECT_EQ(tail.finish(true), kErrorSuccess);
        }
        pair.close();
        EXPECT_EQ(fs::file_size(hackable_path()), c.size_after) << c.max_size;
        // The last 16 bytes of the old track must survive, whether or not it grew.
        EXPECT_EQ(test::read_file_range(hackable_path(), kTrackSize - 16, 16),
                  original_at(kTrackSize - 16, 16));
        if (c.size_after > kTrackSize) {
            EXPECT_EQ(test::read_file_range(hackable_path(), kTrackSize, 1),
                      std::vector<std::uint8_t>{0});
            EXPECT_EQ(test::read_file_range(hackable_path(), c.size_after - 1, 1),
                      std::vector<std::uint8_t>{0x77});
        }
    }
}

}  // namespace
}  // namespace talv
