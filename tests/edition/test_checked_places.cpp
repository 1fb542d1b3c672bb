// Every place talv-patch and talv-mix compare before they write is one that step 1 checks, and
// every place step 1 checks is compared by a run: both programs are run over a stand-in with
// the compare observers set, and what they compared is held against checked_places().
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "edition/check/original_places.h"
#include "mix/driver/video_start_check.h"
#include "patch/driver/place_check.h"
#include "tests/edition_check/check_fixture.h"

namespace talv::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::tuple<std::uint32_t, Bytes, Bytes>;  // ISO offset, expected bytes, mask

std::string describe(const Key& key) {
    std::ostringstream text;
    text << "0x" << std::hex << std::get<0>(key) << ":";
    for (std::uint8_t byte : std::get<1>(key)) text << ' ' << static_cast<int>(byte);
    text << " /";
    for (std::uint8_t byte : std::get<2>(key)) text << ' ' << static_cast<int>(byte);
    return text.str();
}

Key key_of(const PlaceBytes& bytes) { return {bytes.iso, bytes.expected, bytes.mask}; }

// Every listed compare: a place, and the other half of a place that either half passes;
// with only_compared, not those that the list says no program compares.
std::set<Key> listed_compares(std::span<const CheckedPlace> places, bool only_compared) {
    std::set<Key> keys;
    for (const CheckedPlace& place : places) {
        if (place.video_table || (only_compared && !place.compared)) continue;
        keys.insert(key_of(place.bytes));
        if (place.either) keys.insert(key_of(*place.either));
    }
    return keys;
}

// The observed compares that the list lacks, described.
std::vector<std::string> unlisted(const std::vector<Key>& observed, const std::set<Key>& listed) {
    std::vector<std::string> missing;
    for (const Key& key : observed) {
        if (listed.count(key) == 0) missing.push_back(describe(key));
    }
    return missing;
}

// The listed compares that no run made, described.
std::vector<std::string> never_compared(const std::set<Key>& listed,
                                        const std::vector<Key>& observed) {
    const std::set<Key> seen(observed.begin(), observed.end());
    std::vector<std::string> missing;
    for (const Key& key : listed) {
        if (seen.count(key) == 0) missing.push_back(describe(key));
    }
    return missing;
}

template <typename Observer>
class Observing {
public:
    Observing(Observer*& seam, Observer& observer) : m_seam(seam) { m_seam = &observer; }
    ~Observing() { m_seam = nullptr; }
    Observing(const Observing&) = delete;
    Observing& operator=(const Observing&) = delete;

private:
    Observer*& m_seam;
};

class CheckedPlacesRuns : public ::testing::Test {
protected:
    struct Runs {
        CheckDisc disc;
        RunResult patch;
        RunResult mix;
        PlaceCheckObserver patch_compares;
        VideoCheckObserver mix_compares;
    };

    static void SetUpTestSuite() {
        (void)checked_places();  // made before the observers are set: it runs no track
        runs = std::make_unique<Runs>();
        {
            const Observing<PlaceCheckObserver> seen(g_pPlaceCheckObserver, runs->patch_compares);
            runs->patch = runs->disc.patch();
        }
        const Observing<VideoCheckObserver> seen(g_pVideoCheckObserver, runs->mix_compares);
        runs->mix = runs->disc.mix();
    }
    static void TearDownTestSuite() { runs.reset(); }

    static std::vector<Key> patch_keys() {
        std::vector<Key> keys;
        for (const ObservedCheck& check : runs->patch_compares.checks) {
            keys.emplace_back(check.iso, check.expected, check.mask);
        }
        return keys;
    }
    static std::vector<Key> mix_keys() {
        std::vector<Key> keys;
        for (const ObservedVideoCheck& check : runs->mix_compares.checks) {
            keys.emplace_back(check.iso, check.expected, Bytes(check.expected.size(), 0xFF));
        }
        return keys;
    }

    static inline std::unique_ptr<Runs> runs;
};

TEST_F(CheckedPlacesRuns, BothProgramsCompleteOverTheStandin) {
    EXPECT_EQ(runs->patch.exit_code, 0) << runs->patch.output;
    EXPECT_EQ(runs->mix.exit_code, 0) << runs->mix.output;
    EXPECT_FALSE(runs->patch_compares.checks.empty());
    EXPECT_FALSE(runs->mix_compares.checks.empty());
}

TEST_F(CheckedPlacesRuns, EveryPatchCompareLiesInAMappedWindow) {
    int outside = 0;
    int of_hackable = 0;
    for (const ObservedCheck& check : runs->patch_compares.checks) {
        if (!check.placed) ++outside;
        if (check.hackable) ++of_hackable;
    }
    EXPECT_EQ(outside, 0);
    // The level dialogue pass looks once more at PrintSpeech, in the copy it refreshed, in
    // each of its 28 level sections.
    EXPECT_EQ(of_hackable, 28);
}

TEST_F(CheckedPlacesRuns, EveryPlaceThePatchComparesIsListed) {
    const std::set<Key> listed = listed_compares(checked_places(), false);
    const std::vector<std::string> missing = unlisted(patch_keys(), listed);
    EXPECT_TRUE(missing.empty()) << missing.size() << " compares not listed, the first "
                                 << (missing.empty() ? "" : missing.front());
}

TEST_F(CheckedPlacesRuns, EveryPlaceTheRemixComparesIsListed) {
    const std::set<Key> listed = listed_compares(checked_places(), false);
    const std::vector<std::string> missing = unlisted(mix_keys(), listed);
    EXPECT_TRUE(missing.empty()) << missing.size() << " compares not listed, the first "
                                 << (missing.empty() ? "" : missing.front());
}

// Both halves of the video fix's either-place are compared, so every listed compare is made.
TEST_F(CheckedPlacesRuns, EveryListedPlaceIsComparedByARun) {
    std::vector<Key> observed = patch_keys();
    const std::vector<Key> remix = mix_keys();
    observed.insert(observed.end(), remix.begin(), remix.end());
    const std::vector<std::string> missing =
        never_compared(listed_compares(checked_places(), true), observed);
    EXPECT_TRUE(missing.empty()) << missing.size() << " listed places never compared, the first "
                                 << (missing.empty() ? "" : missing.front());
}

// The places no program compares: the overlays' eight video tables, which talv-mix rewrites,
// and the Kelmorvin intro's slide-show record (RAM 0x40000 of the region at ISO 0x138BA000),
// whose handler writes the slide show without looking.
TEST(CheckedPlacesList, NamesThePlacesNoProgramCompares) {
    std::vector<std::uint32_t> uncompared;
    int tables = 0;
    for (const CheckedPlace& place : checked_places()) {
        if (place.video_table) {
            ++tables;
            EXPECT_FALSE(place.compared);
        } else if (!place.compared) {
            uncompared.push_back(place.bytes.iso);
        }
    }
    EXPECT_EQ(tables, 8);
    EXPECT_EQ(uncompared, std::vector<std::uint32_t>{0x138BA000 + 0x40000 - 0x10000});
}

// The helpers above find what they are for: a compare one byte off a listed place, and a
// listed place no run made.
TEST(CheckedPlacesHelpers, NameACompareOffTheListAndAPlaceNeverCompared) {
    const std::span<const CheckedPlace> places = checked_places();
    const std::set<Key> listed = listed_compares(places, true);
    ASSERT_FALSE(places.front().video_table);
    const PlaceBytes& first = places.front().bytes;
    const Key off = {first.iso + 1, first.expected, first.mask};
    const Key on = key_of(first);
    EXPECT_EQ(unlisted({on, off}, listed), std::vector<std::string>{describe(off)});
    std::vector<Key> all_but_first(listed.begin(), listed.end());
    all_but_first.erase(std::find(all_but_first.begin(), all_but_first.end(), on));
    EXPECT_EQ(never_compared(listed, all_but_first), std::vector<std::string>{describe(on)});
}

}  // namespace
}  // namespace talv::test
