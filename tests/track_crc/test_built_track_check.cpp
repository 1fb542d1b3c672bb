// Step 5's one read pass over the built track and the held original: the built track read back
// whole, its length and the blocks no program wrote checked, and the original checked again,
// whichever reads fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/build/built_track_check.h"
#include "edition/check/original_check.h"
#include "edition/edition_run.h"
#include "edition/run/held_original.h"
#include "edition/run/track_crc.h"
#include "tests/support/crc_tables.h"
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
            Handle file = kNoHandle;
            EXPECT_EQ(platform().open_file(original.string().c_str(), Access::Read, file),
                      kErrorSuccess);
            BlockReads pass = whole_file_reads(file, kOriginalTrackBytes);
            EXPECT_EQ(read_block_crcs(std::span(&pass, 1)).unfinished, 1u);
            original_crc = joined_crc32(pass.table);
            EXPECT_EQ(platform().close_handle(file), kErrorSuccess);
        }
        // Bytes past the first kOriginalTrackBytes do not count.
        fs::resize_file(original, kOriginalTrackBytes + 4321);
        fs::copy_file(original, cd / "another.iso");
        write_file(cd / fs::path(kEditionDraftPath).filename(), built);
        for (std::size_t i = MiB + 10; i < 2 * MiB + 110; ++i) before[i] ^= 0xA5;
        before.resize(built.size() - 1000);  // the last block grew since
        before_blocks = block_table(before);
    }
};

enum class Change { None, DraftLonger, UntouchedByte, WrittenByte, OriginalTouched };

struct CheckCase {
    const char* name;
    bool anywhere;         // the programs may have written anywhere: no block is compared
    Faulty faulty;
    ReadFaults::Kind kind;
    std::uint64_t from;
    const char* held;      // the file held as the original, under english-cd/
    bool crc_differs;      // step 1 found another CRC than the original has
    Change change;         // made to the files after step 1
    const char* built_starts;  // why the built track is refused ("": it is not)
    const char* why_starts;    // why the original changed ("": it did not)
};

const char kDraft[] = "talvoren02.iso.draft";
const char kOriginal[] = "talvoren02.iso.original";
const char kCrcNow[] = "its CRC32 is now ";
const char kAnother[] =
    "\"../english-cd/talvoren02.iso.original\" now names another file, not the one step 1 checked";
const char kUnread[] = "the built track cannot be read back (";
const char kUntouched[] = "its bytes from 0x00300000, which neither program wrote, are no longer";
const char kWrittenTo[] = "it was written to since step 1";

using Kind = ReadFaults::Kind;
// clang-format off
const CheckCase aCheckCases[] = {
    {"AllReadsWork",           false, Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::None,            "",           ""},
    {"WrittenAnywhere",        true,  Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::None,            "",           ""},
    {"ShortReadsInBoth",       false, Faulty::Both,     Kind::Short,     0,           kOriginal,     false, Change::None,            "",           ""},
    {"DraftReadFails",         false, Faulty::Draft,    Kind::Fails,     3 * MiB,     kOriginal,     false, Change::None,            kUnread,      ""},
    {"DraftEndsEarly",         false, Faulty::Draft,    Kind::EndsEarly, 3 * MiB + 1, kOriginal,     false, Change::None,            kUnread,      ""},
    {"OriginalReadFails",      false, Faulty::Original, Kind::Fails,     200 * MiB,   kOriginal,     false, Change::None,            "",           "it cannot be read again ("},
    {"BothReadsFail",          false, Faulty::Both,     Kind::Fails,     MiB + 3,     kOriginal,     false, Change::None,            kUnread,      ""},
    {"OriginalChanged",        false, Faulty::None,     Kind::Fails,     0,           kOriginal,     true,  Change::None,            "",           kCrcNow},
    {"ChangedAndItsReadFails", false, Faulty::Original, Kind::Fails,     5 * MiB,     kOriginal,     true,  Change::None,            "",           "it cannot be read again ("},
    {"AnotherFileHeld",        false, Faulty::None,     Kind::Fails,     0,           "another.iso", false, Change::None,            "",           kAnother},
    {"DraftGrew",              false, Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::DraftLonger,     "the built track is ", ""},
    {"AByteNobodyWrote",       false, Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::UntouchedByte,   kUntouched,   ""},
    {"AByteWrittenAnywhere",   true,  Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::UntouchedByte,   "",           ""},
    {"AByteInAWrittenRange",   false, Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::WrittenByte,     "",           ""},
    {"OriginalTouched",        false, Faulty::None,     Kind::Fails,     0,           kOriginal,     false, Change::OriginalTouched, "",           kWrittenTo},
};
// clang-format on

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class BuiltTrackChecks : public ::testing::TestWithParam<CheckCase> {
protected:
    static void SetUpTestSuite() { tracks = std::make_unique<Tracks>(); }
    static void TearDownTestSuite() { tracks.reset(); }
    static inline std::unique_ptr<Tracks> tracks;
};

TEST_P(BuiltTrackChecks, ReadTheDraftBackWholeAndTheOriginalAgain) {
    const CheckCase& c = GetParam();
#if defined(_WIN32)
    if (c.change == Change::OriginalTouched) {
        GTEST_SKIP() << "Windows holds the original against writers, its times included";
    }
#endif
    const ScopedCurrentDir cwd(tracks->work);
    const fs::path draft_path = tracks->cd / kDraft;
    Bytes draft_bytes = tracks->built;
    if (c.change == Change::UntouchedByte) draft_bytes[3 * MiB + 5] ^= 0x01;
    if (c.change == Change::WrittenByte) draft_bytes[MiB + 500] ^= 0x01;
    write_file(draft_path, draft_bytes);
    const std::string held_path = std::string("../english-cd/") + c.held;
    Handle held = kNoHandle;
    ASSERT_EQ(platform().hold_file(held_path.c_str(), held), kErrorSuccess);
    FileStamp stamp;
    ASSERT_EQ(platform().file_stamp(held, stamp), kErrorSuccess);
    if (c.change == Change::OriginalTouched) {
        // Its bytes as they were, its modification time moved: a writer that put them back.
        fs::last_write_time(tracks->cd / c.held,
                            fs::last_write_time(tracks->cd / c.held) + std::chrono::seconds(3));
    }
    Handle draft = kNoHandle;
    ASSERT_EQ(platform().open_file(("../english-cd/" + std::string(kDraft)).c_str(),
                                   Access::Read, draft),
              kErrorSuccess);
    const std::uint32_t step1_crc = tracks->original_crc ^ (c.crc_differs ? 0x100u : 0u);
    const std::uint64_t planned =
        tracks->built.size() - (c.change == Change::DraftLonger ? 1 : 0);

    FaultsIn faults(c.faulty, c.kind, c.from, held);
    BuiltTrackCheck checked;
    {
        const PlatformOverride use(faults);
        checked = check_built_track(
            draft, {planned, c.anywhere ? nullptr : &tracks->before_blocks, tracks->written},
            {held, step1_crc, stamp});
    }
    (void)platform().close_handle(draft);  // read-only
    (void)platform().close_handle(held);
    if (c.change == Change::OriginalTouched) {
        fs::last_write_time(tracks->cd / c.held,
                            fs::last_write_time(tracks->cd / c.held) - std::chrono::seconds(3));
    }

    EXPECT_EQ(checked.built.why.rfind(c.built_starts, 0), 0u) << checked.built.why;
    EXPECT_EQ(checked.built.stopped(), *c.built_starts != '\0');
    if (c.built_starts == kUnread) {
        EXPECT_EQ(checked.built.exit_code, static_cast<int>(c.kind == Kind::Fails
                                                                 ? kErrorIoDevice
                                                                 : kErrorHandleEof));
    }
    if (!checked.built.stopped()) {
        // The CRC of the file's own bytes, whatever was changed in it.
        EXPECT_EQ(checked.crc, joined_crc32(block_table(draft_bytes)));
        EXPECT_EQ(checked.original_changed.why.rfind(c.why_starts, 0), 0u)
            << checked.original_changed.why;
        EXPECT_EQ(checked.original_changed.stopped(), *c.why_starts != '\0');
    } else {
        // A built track that is not the edition wins over a changed original.
        EXPECT_FALSE(checked.original_changed.stopped());
    }
    if (c.faulty != Faulty::None) {
        EXPECT_GT(faults.faulty_reads(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Step5, BuiltTrackChecks, ::testing::ValuesIn(aCheckCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The blocks compared with the original's: whole ones inside both, touched by no written range.
TEST(UntouchedBlocks, OnlyWholeBlocksNoRangeTouchesAreCompared) {
    constexpr std::size_t kBlock = 16;
    Bytes original(10 * kBlock + 5);
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i);
    const BlockCrcs before = block_table(original, kBlock);
    const std::vector<WrittenRange> written{{2 * kBlock + 3, 1}, {5 * kBlock, 2 * kBlock}};
    // Changed in a written block, in the short last block, past the original's end: all fine.
    Bytes built = original;
    built[2 * kBlock + 9] ^= 1;
    built[6 * kBlock + 15] ^= 1;
    built[10 * kBlock + 2] ^= 1;
    built.resize(12 * kBlock);
    EXPECT_EQ(first_changed_untouched_block(before, block_table(built, kBlock), written),
              std::nullopt);
    // A byte in block 7, just past the second range, and one in block 4, just before it.
    for (const std::size_t at : {7 * kBlock, 5 * kBlock - 1}) {
        Bytes changed = built;
        changed[at] ^= 1;
        EXPECT_EQ(first_changed_untouched_block(before, block_table(changed, kBlock), written),
                  std::optional<std::uint64_t>(at / kBlock * kBlock))
            << at;
    }
    // A built track cut short: its blocks past the cut are not there to compare, the rest are.
    Bytes cut(original.begin(), original.begin() + 4 * kBlock);
    cut[kBlock] ^= 1;
    EXPECT_EQ(first_changed_untouched_block(before, block_table(cut, kBlock), written),
              std::optional<std::uint64_t>(kBlock));
}

}  // namespace
}  // namespace talv::test
