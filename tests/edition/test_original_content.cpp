// Step 1 looks at the original's content: every place the programs check, with the likely cause
// of a track that is not the game's data track. Nothing is written for a track it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "edition/check/original_places.h"
#include "mix/driver/video_table.h"
#include "tests/edition/original_fixture.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The stand-in's original as the bytes it plants (everything else reads 0).
standin::TrackImage standin_image() {
    TempDir scratch;
    standin::TrackImage image;
    const standin::WorkFolder work(scratch.path());
    for (standin::Contribution plant : standin::all_contributions()) plant(image, work);
    return image;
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

    RunResult run_on(const fs::path& track) const { return run_edition_on(*disc, track); }

    fs::path scratch(const char* name) const { return disc->paths.root / name; }
};

constexpr char kShiftedCause[] =
    "Its bytes sit 8 bytes early in every sector: the user data was taken from offset 24 of each "
    "2352-byte sector (where a mode 2 track has it) instead of offset 16 (where this mode 1 "
    "track has it). Extract the data track again from the raw dump, taking the 2048 bytes from "
    "offset 16 of each sector: bchunk does so for a track marked MODE1/2352, and the guide "
    "(section 1) shows the other ways.\n";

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
              refusal_text(places.differ, places.first_differing, kShiftedCause,
                           "the original track's user data was taken at the wrong offset in "
                           "each sector"));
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
    // The edition cut back to the original's size, as the size refusal once invited.
    const fs::path cut = scratch("built-cut.iso");
    replace_file(built, cut);
    fs::resize_file(cut, kTrack);

    const PlaceComparison places = compare_file(patched);
    const RunResult run = run_on(patched);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_GT(places.patched, 0);
    EXPECT_EQ(run.output,
              refusal_text(places.differ, places.first_differing, kEditionCause, kEditionWhy));

    const RunResult grown = run_on(built);
    EXPECT_EQ(grown.exit_code, -1);
    EXPECT_EQ(grown.output,
              longer_text("0x15c46000", "377487360", kEditionCause, kEditionWhy));

    // talv-mix's writes are there too, but most places hold what talv-patch writes.
    const PlaceComparison cut_places = compare_file(cut);
    EXPECT_GT(cut_places.remixed, 0);
    EXPECT_GT(cut_places.patched * 2, cut_places.could_show_patch);
    const RunResult shortened = run_on(cut);
    EXPECT_EQ(shortened.exit_code, -1);
    EXPECT_EQ(shortened.output, refusal_text(cut_places.differ, cut_places.first_differing,
                                             kEditionCause, kEditionWhy));
}

TEST_F(OriginalContent, OneChangedPlaceIsAnotherReleaseOrADamagedDump) {
    const CheckedPlace& place = checked_places()[checked_places().size() / 2];
    const fs::path changed = scratch("changed.iso");
    replace_file(original(), changed);
    damage(changed, place);
    const RunResult run = run_on(changed);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.output,
              refusal_text(1, place.bytes.iso, kAnotherReleaseCause, kAnotherReleaseWhy));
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

// Each kind of place but those no program compares (the overlays' video tables, which
// talv-mix rewrites without looking, and the intro slide show's record) is one the programs
// check: damaged alone, it stops talv-patch (or, for a video, talv-mix). A place from each
// stretch of the list, and a video, cover every table; test_checked_places.cpp holds every
// compare of a run against the whole list.
TEST_F(OriginalContent, EveryKindOfPlaceStopsTheProgramsWhenDamaged) {
    const std::span<const CheckedPlace> places = checked_places();
    std::vector<std::size_t> compared;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].compared) compared.push_back(i);
    }
    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < compared.size(); i += compared.size() / 24) {
        sample.push_back(compared[i]);
    }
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
