// A re-run rebuilds every video and compares it with what the track holds: on a track it
// finished it stores nothing at all, and whatever state the track was left in (half remixed,
// changed since, remixed from other inputs) it ends with the bytes a first run on a fresh copy
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform.h"
#include "mix/driver/command_line.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/page_writes.h"
#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"
#include "video_fixture.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPage = kComparedPageSize;

// Every store made through the seam into a read-write view, as the pages of the file it views.
class StoreRecorder : public DelegatingPlatform {
public:
    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override {
        const WinError code = DelegatingPlatform::map_view(mapping, access, offset, length, view);
        if (code == kErrorSuccess && access == Access::ReadWrite) {
            const std::lock_guard<std::mutex> held(m_lock);
            m_offsets[view] = offset;
        }
        return code;
    }
    void store_to_view(std::uint8_t* view, std::size_t at,
                       std::span<const std::uint8_t> bytes) override {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            const auto it = m_offsets.find(view);
            if (it == m_offsets.end()) {
                ++unknown_views;
            } else if (!bytes.empty()) {
                const std::uint64_t start = it->second + at;
                for (std::uint64_t page = start / kPage; page <= (start + bytes.size() - 1) / kPage;
                     ++page) {
                    pages.insert(page);
                }
            }
        }
        DelegatingPlatform::store_to_view(view, at, bytes);
    }

    std::set<std::uint64_t> pages;  // of the file, stored to at least once
    int unknown_views = 0;

private:
    std::mutex m_lock;
    std::map<std::uint8_t*, std::uint64_t> m_offsets;  // view -> its offset in the file
};

// Where a run put each video: its ISO address and padded length, from its "Output:" lines.
struct Placed {
    std::uint32_t iso;
    std::uint32_t bytes;
};

std::vector<Placed> placed_videos(const std::string& output) {
    std::vector<Placed> placed;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned frames = 0;
        unsigned bytes = 0;
        unsigned sectors = 0;
        unsigned iso = 0;
        if (std::sscanf(line.c_str(), "Output: %u frames, %u bytes (%u sectors), at ISO addr 0x%x.",
                        &frames, &bytes, &sectors, &iso) == 4) {
            placed.push_back({iso, bytes});
        }
    }
    return placed;
}

// The pages wholly inside a placed video.
bool inside(std::uint64_t page, const Placed& video) {
    return page * kPage >= video.iso && (page + 1) * kPage <= video.iso + video.bytes;
}

void flip_byte(const fs::path& path, std::uint64_t offset) {
    const test::Bytes byte = test::read_file_range(path, offset, 1);
    ASSERT_EQ(byte.size(), 1u);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    const char changed = static_cast<char>(byte[0] ^ 0x5A);
    file.write(&changed, 1);
}

class RerunStores : public testing::Test {
protected:
    RerunStores() : folder(root.path()) {}

    test::RunResult remix(const test::RemixFolder& in, std::vector<std::string> args) {
        test::ScopedCurrentDir cwd(in.work());
        args.insert(args.begin(), "talv-mix");
        return test::run_main(mix_main, args);
    }
    // A run whose stores the recorder takes down.
    test::RunResult recorded(std::vector<std::string> args) {
        const PlatformOverride use(recorder);
        return remix(folder, std::move(args));
    }
    // A first run on fresh tracks: the bytes every later run must end with.
    test::RunResult first_run(std::vector<std::string> args = {}) {
        folder.write_tracks();
        const test::RunResult run = remix(folder, std::move(args));
        EXPECT_EQ(run.exit_code, 0) << run.output;
        reference = test::file_hash(folder.hackable());
        return run;
    }

    test::TempDir root;
    test::RemixFolder folder;
    StoreRecorder recorder;
    std::uint64_t reference = 0;
};

TEST_F(RerunStores, AFinishedTrackGetsNoStoreAndTheSameOutput) {
    const test::RunResult first = first_run();
    const test::RunResult again = recorded({});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.output, first.output);
    EXPECT_EQ(test::file_hash(folder.hackable()), reference);
    EXPECT_EQ(recorder.unknown_views, 0);
    EXPECT_TRUE(recorder.pages.empty()) << recorder.pages.size() << " pages stored";
}

TEST_F(RerunStores, AHalfRemixedTrackIsFinishedWithoutStoresIntoTheVideosAlreadyRight) {
    const std::vector<Placed> placed = placed_videos(first_run().output);
    ASSERT_EQ(placed.size(), 16u);

    // A run that stops at its fifth .vid file has written four videos and left the rest, the
    // new area and the overlays as the fresh copy had them.
    folder.write_tracks();
    fs::create_directory(folder.work() / "talv05.vid");
    ASSERT_EQ(remix(folder, {"-wvid"}).exit_code, -1);
    fs::remove(folder.work() / "talv05.vid");
    ASSERT_NE(test::file_hash(folder.hackable()), reference);

    EXPECT_EQ(recorded({}).exit_code, 0);
    EXPECT_EQ(test::file_hash(folder.hackable()), reference);
    EXPECT_FALSE(recorder.pages.empty());
    for (const std::uint64_t page : recorder.pages) {
        for (std::size_t row = 0; row < 4; ++row) {
            EXPECT_FALSE(inside(page, placed[row])) << "page " << page << " of video " << row;
        }
    }
}

TEST_F(RerunStores, ATrackChangedSinceGetsBackItsBytesWithStoresOnlyAroundTheChanges) {
    const std::vector<Placed> placed = placed_videos(first_run().output);
    ASSERT_EQ(placed.size(), 16u);
    ASSERT_GE(placed[11].iso, kNewVideoAreaStart);  // row 11 starts the new area
    const OverlayRecord& overlay = aOverlayLocations[1];
    const std::uint64_t changed[] = {
        placed[2].iso + placed[2].bytes / 2,    // inside a video of the old area
        placed[11].iso + placed[11].bytes / 2,  // inside the new area's video
        placed[11].iso + placed[11].bytes + 3 * kPage + 9,  // stale past it
        overlay.region_start + overlay.table_ram - kRamBase + 5,  // an overlay's video block
    };
    for (const std::uint64_t at : changed) flip_byte(folder.hackable(), at);
    ASSERT_NE(test::file_hash(folder.hackable()), reference);

    EXPECT_EQ(recorded({}).exit_code, 0);
    EXPECT_EQ(test::file_hash(folder.hackable()), reference);
    // Each changed page is stored; at most the one page after it goes too, unseen (a copy
    // stores the page after one that differs without comparing it).
    std::set<std::uint64_t> allowed;
    for (const std::uint64_t at : changed) {
        EXPECT_EQ(recorder.pages.count(at / kPage), 1u) << "offset " << at;
        allowed.insert({at / kPage, at / kPage + 1});
    }
    for (const std::uint64_t page : recorder.pages) {
        EXPECT_EQ(allowed.count(page), 1u) << "page " << page << " was right";
    }
}

TEST_F(RerunStores, ARunOnOtherInputsEndsAsTheirFirstRunWithoutStoresBeforeTheChange) {
    const std::vector<Placed> placed = placed_videos(first_run({"-m0"}).output);
    ASSERT_EQ(placed.size(), 16u);

    // Row 3's MIX file gets longer pictures: its video and every one after it change.
    const VideoRecord& row = aVideoLocations[3];
    const test::Bytes longer = test::mix_file(row.frames, 13, 6);
    test::write_file(folder.work() / row.mix_file, longer);
    test::TempDir other_root;
    const test::RemixFolder other(other_root.path());
    test::write_file(other.work() / row.mix_file, longer);
    other.write_tracks();
    ASSERT_EQ(remix(other, {"-m0"}).exit_code, 0);

    EXPECT_EQ(recorded({"-m0"}).exit_code, 0);
    EXPECT_EQ(test::file_hash(folder.hackable()), test::file_hash(other.hackable()));
    EXPECT_FALSE(recorder.pages.empty());
    for (const std::uint64_t page : recorder.pages) {
        for (std::size_t before = 0; before < 3; ++before) {
            EXPECT_FALSE(inside(page, placed[before])) << "page " << page << " of video " << before;
        }
    }
}

// Fails the flush of the view a video of the new area is written through (not the clear's,
// which covers the whole area).
class NewAreaFlushFails : public DelegatingPlatform {
public:
    static constexpr WinError kFailure = kErrorNotEnoughMemory;

    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override {
        const WinError code = DelegatingPlatform::map_view(mapping, access, offset, length, view);
        if (code == kErrorSuccess && access == Access::ReadWrite &&
            offset + length > kNewVideoAreaStart &&
            length < kNewVideoAreaEnd - kNewVideoAreaStart) {
            m_failing = view;
        }
        return code;
    }
    [[nodiscard]] WinError flush_view(std::uint8_t* view) override {
        if (view == m_failing) return kFailure;
        return DelegatingPlatform::flush_view(view);
    }

private:
    std::uint8_t* m_failing = nullptr;
};

TEST_F(RerunStores, AVideoWhoseFlushFailsStaysInTheNewAreaAndOnlyWhatLiesPastItIsCleared) {
    const std::vector<Placed> placed = placed_videos(first_run().output);
    ASSERT_EQ(placed.size(), 16u);
    const Placed& video = placed[11];
    const test::Bytes written = test::read_file_range(folder.hackable(), video.iso, video.bytes);

    // A hackable track long enough to hold stale bytes past where the video goes, then a run
    // whose write of it fails at the flush.
    folder.write_tracks();
    test::write_track(folder.hackable(), folder.planted, kNewVideoAreaEnd);
    flip_byte(folder.hackable(), video.iso + video.bytes + 100);
    NewAreaFlushFails failing;
    test::RunResult run{};
    {
        const PlatformOverride use(failing);
        run = remix(folder, {});
    }
    EXPECT_EQ(run.exit_code, static_cast<int>(NewAreaFlushFails::kFailure));
    EXPECT_EQ(test::read_file_range(folder.hackable(), video.iso, video.bytes), written);
    const test::Bytes past = test::read_file_range(folder.hackable(), video.iso + video.bytes,
                                                   kNewVideoAreaEnd - video.iso - video.bytes);
    EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace talv
