// The original taken from a dump's user data: written under its draft's name and renamed when
// none is there, compared byte for byte with one that is, its postgap required to be zero; on
// real files, with a short stand-in original so each case writes little.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/track_pair.h"
#include "edition/dump/original_from_dump.h"
#include "tests/support/test_support.h"

namespace talv::test {
namespace {

namespace fs = std::filesystem;

// The 40 sectors are 81920 bytes, numbered 0 to 39, and the 6 of postgap follow as sectors 40 to
// 45. The sector numbers and byte counts in the expected messages below are worked out from these
// two sizes, so they change together.
constexpr std::uint64_t kStandInBytes = 40 * 2048;  // the stand-in original: 40 sectors
constexpr std::uint64_t kPostgapBytes = 6 * 2048;

// The bytes run 7, 20, 33 and so on, wrapping at 256. Since 13 is odd, the run repeats only after
// 256 bytes, with a single zero in each round, so no sector of the original can pass for a zero
// postgap.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 7);
    return bytes;
}

// The members at the end depend on their order: in_work needs dir's path, and lay_out makes both
// folders before in_work is built on the one it returns. On the way out in_work is destroyed
// first, while the folder still exists.
class OriginalFromDumpTest : public ::testing::Test {
protected:
    // english-cd/ and work/ under root; the work folder, to run in.
    static fs::path lay_out(const fs::path& root) {
        fs::create_directories(root / "english-cd");
        fs::create_directories(root / "work");
        return root / "work";
    }
    fs::path cd() const { return dir.path() / "english-cd"; }
    fs::path original() const { return cd() / "talvoren02.iso.original"; }
    fs::path draft() const { return cd() / "talvoren02.iso.original.draft"; }

    // The dump's user data: the original's bytes, then its postgap.
    std::vector<std::uint8_t> user = [] {
        std::vector<std::uint8_t> bytes = pattern(kStandInBytes);
        // The resize appends 12288 zeros, the postgap that finish() accepts.
        bytes.resize(kStandInBytes + kPostgapBytes, 0);
        return bytes;
    }();

    // Hands the user data over in pieces of odd sizes, as a reader of sectors may.
    static WinError feed(OriginalFromDump& taking, std::span<const std::uint8_t> bytes) {
        // The sizes go 1000, 3001, 1085, 3256 and so on, so a piece can start or end inside a
        // sector: the second covers bytes 1000 to 4000, across the boundary at 2048. The remainder
        // plus 1 keeps each size between 1 and 7919, so the loop always moves on.
        std::size_t piece = 1000;
        while (!bytes.empty()) {
            const std::size_t count = std::min(piece, bytes.size());
            // The first code that is not success ends the feeding, and the caller gets it
            // unchanged.
            if (const WinError code = taking.take(bytes.first(count))) return code;
            bytes = bytes.subspan(count);
            piece = piece * 3 % 7919 + 1;
        }
        return kErrorSuccess;
    }

    TempDir dir;
    ScopedCurrentDir in_work{lay_out(dir.path())};
};

TEST_F(OriginalFromDumpTest, NoOriginalThereIsWrittenUnderItsDraftNameAndRenamed) {
    OriginalFromDump taking(kStandInBytes);
    ASSERT_FALSE(taking.begin().stopped());
    // With no original there, the bytes taken go to the draft instead of being compared.
    EXPECT_TRUE(taking.writes());
    ASSERT_EQ(feed(taking, user), kErrorSuccess);
    EXPECT_FALSE(fs::exists(original()));  // not before it is whole and the run says so
    ASSERT_FALSE(taking.finish().stopped());
    ASSERT_EQ(taking.commit(), kErrorSuccess);
    EXPECT_EQ(read_file(original()), pattern(kStandInBytes));
    EXPECT_FALSE(fs::exists(draft()));
}

TEST_F(OriginalFromDumpTest, ADraftNotCommittedIsRemoved) {
    {
        // The inner scope matters: the draft is removed when the object is destroyed without a
        // commit(), so its absence can only be checked after the brace.
        OriginalFromDump taking(kStandInBytes);
        ASSERT_FALSE(taking.begin().stopped());
        ASSERT_EQ(feed(taking, user), kErrorSuccess);
        EXPECT_TRUE(fs::exists(draft()));
    }
    EXPECT_FALSE(fs::exists(draft()));
    EXPECT_FALSE(fs::exists(original()));
}

// Each case derives the file already there from the original's bytes. The sector is that of the
// first difference, counted from 0: byte 17 * 2048 + 5 lies in 17, the last byte in 39. When the
// lengths differ it is the first sector that only one side has, 39 or 40, even if the extra bytes
// are zeros like the postgap.
struct ThereCase {
    const char* name;
    std::vector<std::uint8_t> (*there)(const std::vector<std::uint8_t>& original);
    std::optional<std::uint64_t> differing_sector;  // none: the same, so taken
};

// clang-format off
const ThereCase kThere[] = {
    {"TheSame",          [](const auto& o) { return o; },                                             std::nullopt},
    {"AByteInSector17",  [](const auto& o) { auto t = o; t[17 * 2048 + 5] ^= 1; return t; },          17},
    {"TheLastByte",      [](const auto& o) { auto t = o; t.back() ^= 0x80; return t; },               39},
    {"ShorterByASector", [](const auto& o) { return std::vector<std::uint8_t>(o.begin(), o.end() - 2048); }, 39},
    {"LongerByZeros",    [](const auto& o) { auto t = o; t.resize(t.size() + 2048, 0); return t; },  40},
    {"Empty",            [](const auto&) { return std::vector<std::uint8_t>{}; },                      0},
};
// clang-format on

class OriginalThere : public OriginalFromDumpTest,
                      public ::testing::WithParamInterface<ThereCase> {};

TEST_P(OriginalThere, IsTakenOnlyWhenItIsTheDumpsBytes) {
    const std::vector<std::uint8_t> there = GetParam().there(pattern(kStandInBytes));
    write_file(original(), there);
    {
        OriginalFromDump taking(kStandInBytes);
        ASSERT_FALSE(taking.begin().stopped());
        EXPECT_FALSE(taking.writes());
        ASSERT_EQ(feed(taking, user), kErrorSuccess);
        // A difference is no error of take(), so feeding runs to the end and the refusal comes
        // from finish().
        const StepResult finished = taking.finish();
        if (const auto sector = GetParam().differing_sector) {
            ASSERT_TRUE(finished.stopped());
            // The space after the number keeps a shorter number from matching the start of a
            // longer one, such as 4 in 40.
            EXPECT_NE(finished.why.find("they differ from sector " + std::to_string(*sector) + " "),
                      std::string::npos)
                << finished.why;
        } else {
            EXPECT_FALSE(finished.stopped()) << finished.why;
        }
        EXPECT_EQ(taking.commit(), kErrorSuccess);  // nothing to rename: the one there stays
    }
    // Taken or refused, the file already there keeps its bytes.
    EXPECT_EQ(read_file(original()), there);
    EXPECT_FALSE(fs::exists(draft()));
}

INSTANTIATE_TEST_SUITE_P(Cases, OriginalThere, ::testing::ValuesIn(kThere),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(OriginalFromDumpTest, APostgapWithDataOrAShortTrackIsNotTheOriginal) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> user;
        const char* words;
    };
    std::vector<std::uint8_t> data_after = user;
    // Byte 81920 + 3 * 2048 + 9 is 88073, which is 9 bytes into sector 43.
    data_after[kStandInBytes + 3 * 2048 + 9] = 1;
    const Case cases[] = {
        {"data in the postgap", data_after, "past the original's 81920 bytes, at sector 43 "},
        {"one sector short",
         std::vector<std::uint8_t>(user.begin(), user.begin() + kStandInBytes - 2048),
         "holds 79872 bytes of user data, less than the original's 81920"},
    };
    // Each case gets a new object, and the one before it is destroyed with its draft, so both
    // start with neither file there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OriginalFromDump taking(kStandInBytes);
        ASSERT_FALSE(taking.begin().stopped());
        ASSERT_EQ(feed(taking, c.user), kErrorSuccess);
        const StepResult finished = taking.finish();
        ASSERT_TRUE(finished.stopped());
        EXPECT_NE(finished.why.find(c.words), std::string::npos) << finished.why;
    }
    EXPECT_FALSE(fs::exists(draft()));
    EXPECT_FALSE(fs::exists(original()));
}

// Reads of the original there fail from byte `from` on.
class FailingReads : public DelegatingPlatform {
public:
    explicit FailingReads(std::uint64_t from) : m_from(from) {}
    WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t& read) override {
        // A read that ends exactly at m_from still succeeds; one that crosses it fails whole, with
        // no bytes reported.
        if (offset + bytes.size() > m_from) {
            read = 0;
            return kErrorIoDevice;
        }
        return m_inner.read_at(file, offset, bytes, read);
    }

private:
    std::uint64_t m_from;
};

TEST_F(OriginalFromDumpTest, AFailedReadOfTheOriginalThereIsItsCode) {
    write_file(original(), pattern(kStandInBytes));
    // Byte 40960 is halfway through the original, so begin() and the first compares succeed and
    // the failure comes from a take() during the feeding.
    FailingReads failing(20 * 2048);
    const PlatformOverride use(failing);
    OriginalFromDump taking(kStandInBytes);
    ASSERT_FALSE(taking.begin().stopped());
    EXPECT_EQ(feed(taking, user), kErrorIoDevice);
}

TEST_F(OriginalFromDumpTest, AReadOnlyStaleDraftIsRefusedAndLeft) {
    write_file(draft(), std::string("kept"));
    // All three write bits go, since a file with one left would not count as read-only.
    fs::permissions(draft(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    {
        OriginalFromDump taking(kStandInBytes);
        const StepResult begun = taking.begin();
        EXPECT_EQ(begun.exit_code, static_cast<int>(kErrorAccessDenied));
        EXPECT_NE(begun.why.find("read-only"), std::string::npos) << begun.why;
    }
    // Read after the object is gone: its destructor must not remove a draft that it did not write.
    EXPECT_EQ(read_file(draft()), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    // Windows will not delete a read-only file, so the write bit returns before the temporary
    // folder is cleared.
    fs::permissions(draft(), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace talv::test
