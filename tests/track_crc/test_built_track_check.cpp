// Step 5's one read pass over the built track and the held original: the very figures and
// words that measuring the track and then checking the original give, whichever reads fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/built_track_check.h"
#include "edition/edition_run.h"
#include "edition/held_original.h"
#include "edition/original_check.h"
#include "edition/track_crc.h"
#include "tests/support/read_faults.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t MiB = std::size_t{1} << 20;

enum class Faulty { None, Draft, Original, Both };

// Reads of the chosen files misbehave as `faults` says, the others go through; the name
// checks are counted, to tell whether the original was looked at.
class FaultsIn : public DelegatingPlatform {
public:
    FaultsIn(Faulty faulty, ReadFaults::Kind kind, std::uint64_t from, Handle original)
        : m_faulty(faulty), m_faults(kind, from), m_original(original) {}

    WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t& read) override {
        const bool is_original = file == m_original;
        const bool faulty = m_faulty == Faulty::Both ||
                            (m_faulty == Faulty::Original && is_original) ||
                            (m_faulty == Faulty::Draft && !is_original);
        return faulty ? m_faults.read_at(file, offset, bytes, read)
                      : DelegatingPlatform::read_at(file, offset, bytes, read);
    }
    WinError same_file(const char* path, Handle file, bool& same) override {
        ++m_nameChecks;
        return DelegatingPlatform::same_file(path, file, same);
    }

    int faulty_reads() const { return m_faults.reads(); }
    int name_checks() const { return m_nameChecks; }

private:
    Faulty m_faulty;
    ReadFaults m_faults;
    Handle m_original;
    int m_nameChecks = 0;  // only this thread checks names
};

// A folder as talv-edition sees it: an original of full size (a hole but for two runs of
// random bytes) and a built track that differs from what it was built from in a few blocks.
struct Tracks {
    TempDir root;
    fs::path work = root.path() / "work";
    fs::path cd = root.path() / "english-cd";
    Bytes built = random_bytes(5 * MiB + 777, 11);
    Bytes before = built;
    BlockCrcs before_blocks;
    std::vector<WrittenRange> written{{MiB + 10, MiB + 100}};
    std::uint32_t original_crc = 0;

    Tracks() {
        fs::create_directories(work);
        fs::create_directories(cd);
        const fs::path original = cd / fs::path(kOriginalTrackPath).filename();
        {
            std::ofstream out(original, std::ios::binary);
            const Bytes start = random_bytes(2 * MiB + 5, 3);
            const Bytes middle = random_bytes(MiB, 4);
            out.write(reinterpret_cast<const char*>(start.data()),
                      static_cast<std::streamsize>(start.size()));
            out.seekp(200 * MiB + 99);
            out.write(reinterpret_cast<const char*>(middle.data()),
                      static_cast<std::streamsize>(middle.size()));
        }
        fs::resize_file(original, kOriginalTrackBytes);
        {
            const ScopedCurrentDir cwd(work);
            original_crc = measure_track(kOriginalTrackPath).crc;
        }
        // Bytes past the first kOriginalTrackBytes do not count.
        fs::resize_file(original, kOriginalTrackBytes + 4321);
        fs::copy_file(original, cd / "another.iso");
        write_file(cd / fs::path(kEditionDraftPath).filename(), built);
        for (std::size_t i = MiB + 10; i < 2 * MiB + 110; ++i) before[i] ^= 0xA5;
        before.resize(built.size() - 1000);  // the last block grew since
        before_blocks = block_crcs(before);
    }
};

struct CheckCase {
    const char* name;
    bool read_whole;       // the draft was written anywhere: every block is read
    Faulty faulty;
    ReadFaults::Kind kind;
    std::uint64_t from;
    const char* draft;     // under english-cd/
    const char* held;      // the file held as the original, under english-cd/
    bool crc_differs;      // step 1 found another CRC than the original has
    const char* why_starts;  // why the original changed ("": it did not)
};

const char kDraft[] = "talvoren02.iso.draft";
const char kOriginal[] = "talvoren02.iso.original";
const char kCrcNow[] = "its CRC32 is now ";
const char kAnother[] =
    "\"../english-cd/talvoren02.iso.original\" now names another file, not the one step 1 checked";

using Kind = ReadFaults::Kind;
// clang-format off
const CheckCase aCheckCases[] = {
    {"AllReadsWork",           false, Faulty::None,     Kind::Fails,     0,           kDraft,      kOriginal,     false, ""},
    {"DraftReadWhole",         true,  Faulty::None,     Kind::Fails,     0,           kDraft,      kOriginal,     false, ""},
    {"ShortReadsInBoth",       false, Faulty::Both,     Kind::Short,     0,           kDraft,      kOriginal,     false, ""},
    {"DraftReadFails",         false, Faulty::Draft,    Kind::Fails,     0,           kDraft,      kOriginal,     false, ""},
    {"WholeDraftEndsEarly",    true,  Faulty::Draft,    Kind::EndsEarly, 3 * MiB + 1, kDraft,      kOriginal,     false, ""},
    {"OriginalReadFails",      false, Faulty::Original, Kind::Fails,     200 * MiB,   kDraft,      kOriginal,     false, ""},
    {"BothReadsFail",          false, Faulty::Both,     Kind::Fails,     MiB + 3,     kDraft,      kOriginal,     false, ""},
    {"BothEndEarly",           true,  Faulty::Both,     Kind::EndsEarly, 0,           kDraft,      kOriginal,     false, ""},
    {"OriginalChanged",        false, Faulty::None,     Kind::Fails,     0,           kDraft,      kOriginal,     true,  kCrcNow},
    {"ChangedAndItsReadFails", false, Faulty::Original, Kind::Fails,     5 * MiB,     kDraft,      kOriginal,     true,  kCrcNow},
    {"ChangedAndBothReadsFail", false, Faulty::Both,    Kind::EndsEarly, 2 * MiB,     kDraft,      kOriginal,     true,  kCrcNow},
    {"AnotherFileHeld",        false, Faulty::Draft,    Kind::Fails,     0,           kDraft,      "another.iso", false, kAnother},
    {"NoDraft",                false, Faulty::None,     Kind::Fails,     0,           "none.iso",  "another.iso", true,  ""},
};
// clang-format on

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class BuiltTrackChecks : public ::testing::TestWithParam<CheckCase> {
protected:
    static void SetUpTestSuite() { tracks = std::make_unique<Tracks>(); }
    static void TearDownTestSuite() { tracks.reset(); }
    static inline std::unique_ptr<Tracks> tracks;

    TrackMeasure plan(const CheckCase& c) const {
        return c.read_whole ? TrackMeasure() : TrackMeasure(tracks->before_blocks, tracks->written);
    }
};

TEST_P(BuiltTrackChecks, GiveWhatTheTwoChecksGiveOneAfterTheOther) {
    const CheckCase& c = GetParam();
    const ScopedCurrentDir cwd(tracks->work);
    const std::string draft = std::string("../english-cd/") + c.draft;
    Handle held = kNoHandle;
    ASSERT_EQ(platform().hold_file((std::string("../english-cd/") + c.held).c_str(), held),
              kErrorSuccess);
    const std::uint32_t step1_crc = tracks->original_crc ^ (c.crc_differs ? 0x100u : 0u);

    TrackFigures apart_figures;
    StepResult apart_changed;
    {
        FaultsIn faults(c.faulty, c.kind, c.from, held);
        const PlatformOverride use(faults);
        apart_figures = c.read_whole ? measure_track(draft.c_str())
                                     : measure_rebuilt_track(draft.c_str(), tracks->before_blocks,
                                                             tracks->written);
        if (apart_figures.code == kErrorSuccess) {
            apart_changed = check_original_unchanged(held, step1_crc);
        }
    }

    FaultsIn faults(c.faulty, c.kind, c.from, held);
    BuiltTrackCheck together;
    {
        const PlatformOverride use(faults);
        together = check_built_track(draft.c_str(), plan(c), held, step1_crc);
    }
    (void)platform().close_handle(held);  // read-only

    EXPECT_EQ(together.built.code, apart_figures.code);
    EXPECT_EQ(together.built.size, apart_figures.size);
    EXPECT_EQ(together.built.crc, apart_figures.crc);
    EXPECT_EQ(together.original_changed.exit_code, apart_changed.exit_code);
    EXPECT_EQ(together.original_changed.why, apart_changed.why);

    // And the figures are the true ones.
    EXPECT_EQ(together.original_changed.why.rfind(c.why_starts, 0), 0u)
        << together.original_changed.why;
    EXPECT_EQ(together.original_changed.stopped(), *c.why_starts != '\0');
    if (std::string_view(c.draft) == kDraft) {
        EXPECT_EQ(together.built.code, kErrorSuccess);
        EXPECT_EQ(together.built.size, tracks->built.size());
        EXPECT_EQ(together.built.crc, joined_crc32(block_crcs(tracks->built)));
    } else {
        // Nothing of the original is looked at once the draft cannot be read back.
        EXPECT_EQ(together.built.code, kErrorFileNotFound);
        EXPECT_EQ(faults.name_checks(), 0);
    }
    if (c.faulty != Faulty::None) {
        EXPECT_GT(faults.faulty_reads(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Step5, BuiltTrackChecks, ::testing::ValuesIn(aCheckCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace talv::test
