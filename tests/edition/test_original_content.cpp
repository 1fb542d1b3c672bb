// Step 1 looks at the original's content: every place the programs check, with the likely cause
// of a track that is not the game's data track. Nothing is written for a track it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "common/mapped_file.h"
#include "edition/command_line.h"
#include "edition/original_places.h"
#include "mix/driver/video_table.h"
#include "tests/edition_check/check_fixture.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kTrack = 0x15C46000;
constexpr char kHead[] = "Talvoren English Edition v1.1.0\n\nStep 1: the original track.\n";

// The stand-in's original as the bytes it plants (everything else reads 0).
standin::TrackImage standin_image() {
    TempDir scratch;
    standin::TrackImage image;
    const standin::WorkFolder work(scratch.path());
    for (standin::Contribution plant : standin::all_contributions()) plant(image, work);
    return image;
}

// How a track file compares, mapped read-only as step 1 maps it.
PlaceComparison compare_file(const fs::path& path) {
    MappedFile file;
    const std::string name = path.string();
    if (file.open(name.c_str()).failed != MappedFile::Step::None) {
        throw std::runtime_error("cannot map " + name);
    }
    return compare_places(file.bytes());
}

// Changes one byte of a file in place (the same call again puts it back).
void flip_byte(const fs::path& path, std::uint32_t at) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(at);
    const char old = static_cast<char>(file.get());
    file.seekp(at);
    file.put(static_cast<char>(old ^ 0x5A));
}

void damage(const fs::path& path, const CheckedPlace& place) {
    flip_byte(path, place.bytes.iso);
    if (place.either) flip_byte(path, place.either->iso);
}

// A sparse file of size bytes holding the given chunks.
void write_sparse(const fs::path& path, std::uint64_t size,
                  const std::map<std::uint32_t, Bytes>& chunks) {
    write_file(path, Bytes{});
    fs::resize_file(path, size);
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& [at, bytes] : chunks) {
        out.seekp(static_cast<std::streamoff>(at));
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
}

// The stand-in as a ripper leaves it that takes each sector's 2048 bytes from offset 24 of the
// raw sector instead of 16: bytes 8 to 2047 of the sector, then its EDC and 4 zero bytes.
std::map<std::uint32_t, Bytes> taken_at_offset_24(const standin::TrackImage& image) {
    std::map<std::uint32_t, Bytes> out;
    for (const auto& [start, bytes] : image.chunks()) {
        const std::uint32_t end = start + static_cast<std::uint32_t>(bytes.size());
        for (std::uint32_t sector = start - start % 2048; sector < end; sector += 2048) {
            const std::uint32_t from = std::max(start, sector + 8);
            const std::uint32_t to = std::min(end, sector + 2048);
            if (from < to) {
                out[from - 8] = Bytes(bytes.begin() + (from - start), bytes.begin() + (to - start));
            }
            out[sector + 2040] = {0x5E, 0xD3, 0x9A, 0x11};  // the sector's EDC
        }
    }
    return out;
}

const Bytes aSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Raw sectors from sector `first` on (sync and a mode 1 header), audio-like bytes before.
std::map<std::uint32_t, Bytes> raw_image(int audio_sectors, int data_sectors) {
    std::map<std::uint32_t, Bytes> out;
    for (int s = 0; s < audio_sectors; ++s) out[s * 2352u] = Bytes(2352, 0x3C);
    for (int s = audio_sectors; s < audio_sectors + data_sectors; ++s) {
        Bytes sector = aSync;
        sector.insert(sector.end(), {0x00, 0x02, static_cast<std::uint8_t>(s), 0x01});
        out[s * 2352u] = sector;
    }
    return out;
}

class OriginalContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { disc = std::make_unique<CheckDisc>(); }
    static void TearDownTestSuite() { disc.reset(); }
    static inline std::unique_ptr<CheckDisc> disc;

    fs::path original() const { return disc->paths.original; }

    // Runs talv-edition with the given track as the original; puts the stand-in's back
    // afterwards.
    RunResult run_on(const fs::path& track) {
        const fs::path kept = disc->paths.root / "kept.original";
        const std::uint64_t given = file_hash(track);
        const std::uint64_t hackable = file_hash(disc->paths.hackable);
        fs::rename(original(), kept);
        fs::rename(track, original());
        RunResult run;
        {
            ScopedCurrentDir cwd(disc->paths.work);
            run = run_main(edition_main, {"talv-edition"});
        }
        EXPECT_EQ(file_hash(disc->paths.hackable), hackable) << "the hackable track was written";
        EXPECT_EQ(file_hash(original()), given) << "the original was written";
        fs::rename(original(), track);
        fs::rename(kept, original());
        return run;
    }

    fs::path scratch(const char* name) const { return disc->paths.root / name; }
};

struct Refusal {
    int differ;  // of the places; -1: the message has no count
    const char* cause;
    const char* why;
};

std::string refusal_text(const Refusal& r, std::uint32_t first) {
    std::string text = kHead;
    if (r.differ >= 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "The original track \"../english-cd/talvoren02.iso.original\" is not the "
                      "game's data track: %d of %zu checked places differ (the first at 0x%08x).\n",
                      r.differ, checked_places().size(), first);
        text += line;
    }
    return text + r.cause + "\nEnglish edition NOT built: step 1 (the original track) stopped: " +
           r.why + ".\n";
}

constexpr char kShiftedCause[] =
    "Its bytes sit 8 bytes early in every sector: the user data was taken from offset 24 of each "
    "2352-byte sector (where a mode 2 track has it) instead of offset 16 (where this mode 1 "
    "track has it). Extract the data track again from the raw dump, taking the 2048 bytes from "
    "offset 16 of each sector: bchunk does so for a track marked MODE1/2352, and the guide "
    "(section 1) shows the other ways.\n";
constexpr char kEditionCause[] =
    "Its checked places hold what talv-patch writes there: it is an English edition (a track the "
    "kit has built), not the game's original. Put the untouched data track here; talv-edition "
    "makes the English track from it.\n";
constexpr char kEditionWhy[] = "the original track is an English edition, not the original";

TEST_F(OriginalContent, TheStandinHoldsEveryCheckedPlace) {
    const PlaceComparison places = compare_file(original());
    EXPECT_EQ(places.differ, 0);
    EXPECT_EQ(places.checked, static_cast<int>(checked_places().size()));
}

TEST_F(OriginalContent, UserDataTakenAtOffset24IsRefusedWithTheRecipe) {
    const fs::path shifted = scratch("shifted.iso");
    write_sparse(shifted, kTrack, taken_at_offset_24(standin_image()));
    const PlaceComparison places = compare_file(shifted);
    const RunResult run = run_on(shifted);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_GT(places.differ * 10, places.checked * 9);  // nearly every place
    EXPECT_EQ(run.output,
              refusal_text({places.differ, kShiftedCause,
                            "the original track's user data was taken at the wrong offset in "
                            "each sector"},
                           places.first_differing));
}

TEST_F(OriginalContent, AnEnglishEditionIsRefusedAsOne) {
    // talv-patch alone leaves a track of the original's size; talv-mix then grows it.
    replace_file(original(), disc->paths.hackable);
    ASSERT_EQ(disc->patch().exit_code, 0);
    const fs::path patched = scratch("patched.iso");
    replace_file(disc->paths.hackable, patched);
    ASSERT_EQ(disc->mix().exit_code, 0);
    const fs::path built = scratch("built.iso");
    replace_file(disc->paths.hackable, built);
    replace_file(original(), disc->paths.hackable);

    const PlaceComparison places = compare_file(patched);
    const RunResult run = run_on(patched);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_GT(places.patched, 0);
    EXPECT_EQ(run.output, refusal_text({places.differ, kEditionCause, kEditionWhy},
                                       places.first_differing));

    const RunResult grown = run_on(built);
    EXPECT_EQ(grown.exit_code, -1);
    EXPECT_EQ(grown.output,
              std::string(kHead) +
                  "The original track holds data past 0x15c46000 (at 0x15c46000).\n"
                  "The original track \"../english-cd/talvoren02.iso.original\" is 377487360 "
                  "bytes long; it must be 365191168 bytes (0x15c46000).\n" +
                  kEditionCause +
                  "\nEnglish edition NOT built: step 1 (the original track) stopped: " +
                  kEditionWhy + ".\n");
}

TEST_F(OriginalContent, OneChangedPlaceIsAnotherReleaseOrADamagedDump) {
    const CheckedPlace& place = checked_places()[checked_places().size() / 2];
    const fs::path changed = scratch("changed.iso");
    replace_file(original(), changed);
    damage(changed, place);
    const RunResult run = run_on(changed);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.output,
              refusal_text({1,
                            "Neither shifted nor patched: it is most likely another release of "
                            "the game (or a damaged dump), which the kit was not made for. Dump "
                            "the data track of the release the kit was made for again, and "
                            "compare its CRC32 with the one players of your edition are given.\n",
                            "the original track is another release of the game, or a damaged "
                            "dump"},
                           place.bytes.iso));
}

struct RawCase {
    const char* name;
    int audio_sectors;
    int data_sectors;
    std::uint64_t size;
    const char* first_line;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const RawCase aRawCases[] = {
    {"DataFirstCutShort", 0, 40, 2352 * 40 + 1000,
     "is a raw CD image: its sectors of 2352 bytes start at 0x00000000 (the sector sync pattern), "
     "and its 95080 bytes are 40 whole sectors and 1000 bytes more: a whole-disc image of several "
     "tracks, or one cut short.\n"},
    {"AudioFirst", 30, 20, 2352 * 50,
     "is a raw CD image: its sectors of 2352 bytes start at 0x000113a0 (the sector sync pattern), "
     "and its 117600 bytes are 50 whole sectors and 0 bytes more: a whole-disc image of several "
     "tracks, or one cut short.\n"},
};
// clang-format on

class RawImage : public OriginalContent, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawImage, IsNamedAsRawWhateverItsSize) {
    const RawCase& c = GetParam();
    const fs::path raw = scratch("raw.bin");
    write_sparse(raw, c.size, raw_image(c.audio_sectors, c.data_sectors));
    const RunResult run = run_on(raw);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.output,
              std::string(kHead) + "The original track \"../english-cd/talvoren02.iso.original\" " +
                  c.first_line +
                  "The kit needs the 2048 bytes of user data of each sector: save the data track "
                  "again as an ISO image of 2048-byte sectors (the guide shows how with the usual "
                  "tools).\n\nEnglish edition NOT built: step 1 (the original track) stopped: the "
                  "original track has raw 2352-byte sectors, not 2048-byte ones.\n");
}

INSTANTIATE_TEST_SUITE_P(Original, RawImage, ::testing::ValuesIn(aRawCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

bool is_video_place(const CheckedPlace& place) {
    return std::any_of(aVideoLocations.begin(), aVideoLocations.end(), [&](const VideoRecord& v) {
        return v.iso_address != 0 && v.iso_address + 4 == place.bytes.iso;
    });
}

// Each kind of place is one the programs check: damaged alone, it stops talv-patch (or, for a
// video, talv-mix). A place from each stretch of the list, and a video, cover every table.
TEST_F(OriginalContent, EveryKindOfPlaceStopsTheProgramsWhenDamaged) {
    const std::span<const CheckedPlace> places = checked_places();
    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < places.size(); i += places.size() / 24) sample.push_back(i);
    const auto video = std::find_if(places.begin(), places.end(), is_video_place);
    ASSERT_NE(video, places.end());
    sample.push_back(static_cast<std::size_t>(video - places.begin()));
    for (std::size_t i : sample) {
        damage(original(), places[i]);
        const RunResult run = is_video_place(places[i]) ? disc->mix() : disc->patch();
        damage(original(), places[i]);  // put back
        EXPECT_NE(run.exit_code, 0) << "place " << i << " at 0x" << std::hex << places[i].bytes.iso;
    }
    EXPECT_TRUE(file_hash(original()) == disc->original_hash);
    replace_file(original(), disc->paths.hackable);
}

}  // namespace
}  // namespace talv::test
