// What the tests of step 1's look at the original's content share: a track read as step 1
// reads it, bytes changed in place, talv-edition run with a given track as the original, and
// the words of a refusal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/check/original_places.h"
#include "edition/command_line.h"
#include "tests/edition_check/check_fixture.h"

namespace talv::test {

inline constexpr std::uint64_t kTrack = 0x15C46000;
inline constexpr char kHead[] = "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n";
inline constexpr char kStopped[] = "\nEnglish edition NOT built: step 1 (the original track) stopped: ";

// A track file open for reading through the seam, read a place at a time as step 1 reads it.
class ReadTrack {
public:
    explicit ReadTrack(const std::filesystem::path& path) {
        const std::string name = path.string();
        if (platform().open_file(name.c_str(), Access::Read, m_file) != kErrorSuccess ||
            platform().get_file_size(m_file, m_size) != kErrorSuccess) {
            throw std::runtime_error("cannot read " + name);
        }
    }
    ~ReadTrack() {
        if (m_file != kNoHandle) (void)platform().close_handle(m_file);
    }
    ReadTrack(const ReadTrack&) = delete;
    ReadTrack& operator=(const ReadTrack&) = delete;

    TrackReader reader() const { return {m_file, m_size}; }

private:
    Handle m_file = kNoHandle;
    std::uint64_t m_size = 0;
};

// How a track file compares, read as step 1 reads it.
inline PlaceComparison compare_file(const std::filesystem::path& path) {
    const ReadTrack file(path);
    TrackReader track = file.reader();
    const PlaceComparison places = compare_places(track);
    if (track.failure() != kErrorSuccess) throw std::runtime_error("a read failed");
    return places;
}

// Writes bytes over a file's own at `at`.
inline void poke(const std::filesystem::path& path, std::uint64_t at,
                 const std::vector<std::uint8_t>& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Changes one byte of a file in place (the same call again puts it back).
inline void flip_byte(const std::filesystem::path& path, std::uint32_t at) {
    const std::uint8_t old = read_file_range(path, at, 1).at(0);
    poke(path, at, {static_cast<std::uint8_t>(old ^ 0x5A)});
}

// Runs talv-edition with the given track as the stand-in's original, then puts the stand-in's
// back; neither track may be written.
inline RunResult run_edition_on(const CheckDisc& disc, const std::filesystem::path& track) {
    const std::filesystem::path& original = disc.paths.original;
    const std::filesystem::path kept = disc.paths.root / "kept.original";
    const std::uint64_t given = file_hash(track);
    const std::uint64_t hackable = file_hash(disc.paths.hackable);
    std::filesystem::rename(original, kept);
    std::filesystem::rename(track, original);
    RunResult run;
    {
        ScopedCurrentDir cwd(disc.paths.work);
        run = run_main(edition_main, {"talv-edition"});
    }
    EXPECT_EQ(file_hash(disc.paths.hackable), hackable) << "the hackable track was written";
    EXPECT_EQ(file_hash(original), given) << "the original was written";
    std::filesystem::rename(original, track);
    std::filesystem::rename(kept, original);
    return run;
}

// The content refusal: the count of differing places, the cause, the final line.
inline std::string refusal_text(int differ, std::uint32_t first, const std::string& cause,
                                const std::string& why) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "The original track \"../english-cd/talvoren02.iso.original\" is not the "
                  "game's data track: %d of %zu checked places differ (the first at 0x%08x).\n",
                  differ, checked_places().size(), first);
    return kHead + std::string(line) + cause + kStopped + why + ".\n";
}

// The refusal of a track longer than the original with data from `data_at` on.
inline std::string longer_text(const char* data_at, const char* size, const std::string& cause,
                               const std::string& why) {
    return kHead + std::string("The original track holds data past 0x15c46000 (at ") + data_at +
           ").\nThe original track \"../english-cd/talvoren02.iso.original\" is " + size +
           " bytes long; the game's data track is 365191168 bytes (0x15c46000), and a dump of it "
           "holds nothing but zeros past that.\n" +
           cause + kStopped + why + ".\n";
}

inline constexpr char kEditionCause[] =
    "Its checked places hold what talv-patch writes there: it is an English edition (a track the "
    "kit has built), not the game's original. Put the untouched data track here; talv-edition "
    "makes the English track from it.\n";
inline constexpr char kEditionWhy[] = "the original track is an English edition, not the original";

inline constexpr char kRemixedCause[] =
    "Its checked places hold what talv-mix writes there: talv-mix has already run on this track "
    "(its program overlays point at the videos it rebuilt and packed anew), so it is not the "
    "game's original. Put the untouched data track here; talv-edition makes the English track "
    "from it.\n";
inline constexpr char kRemixedWhy[] =
    "the original track is a track talv-mix has already run on, not the original";

inline constexpr char kAnotherReleaseCause[] =
    "Neither shifted nor patched: it is most likely another release of the game (or a damaged "
    "dump), which the kit was not made for. Dump the data track of the release the kit was made "
    "for again, and compare its CRC32 with the one players of your edition are given.\n";
inline constexpr char kAnotherReleaseWhy[] =
    "the original track is another release of the game, or a damaged dump";

}  // namespace talv::test
