// compare_files, the proof of the distribution patch: the first differing byte wherever it lies
// (across its pieces), sizes that differ, a file that is not there, a read that fails; the
// pieces it reports to a test's hook; and a Ctrl-C between two pieces, which stops it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/build/file_compare.h"
#include "tests/support/ctrl_c.h"
#include "tests/support/read_faults.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

// 9 MB and a bit: more than two pieces and a part of one.
constexpr std::size_t kFileBytes = 0x900123;

struct DifferenceCase {
    const char* name;
    std::uint64_t at;  // the byte changed in the second file
};

void PrintTo(const DifferenceCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const DifferenceCase aDifferences[] = {
    {"FirstByte",          0},
    {"LastOfFirstMB",      0xFFFFF},
    {"Middle",             0x4A0001},
    {"LastByte",           kFileBytes - 1},
};
// clang-format on

class FileCompare : public ::testing::Test {
protected:
    std::string put(const char* name, const std::vector<std::uint8_t>& content) const {
        const fs::path path = folder.path() / name;
        test::write_file(path, content);
        return path.string();
    }
    test::TempDir folder;
    const std::vector<std::uint8_t> bytes = test::random_bytes(kFileBytes, 11);
};

class FileDifference : public FileCompare,
                       public ::testing::WithParamInterface<DifferenceCase> {};

TEST_P(FileDifference, IsFoundAtItsOffset) {
    std::vector<std::uint8_t> other = bytes;
    other[GetParam().at] ^= 0x40;
    const FileComparison found = compare_files(put("a", bytes).c_str(), put("b", other).c_str());
    EXPECT_EQ(found.code, kErrorSuccess);
    EXPECT_FALSE(found.same);
    EXPECT_EQ(found.first_size, kFileBytes);
    EXPECT_EQ(found.second_size, kFileBytes);
    EXPECT_EQ(found.difference, GetParam().at);
}

INSTANTIATE_TEST_SUITE_P(Places, FileDifference, ::testing::ValuesIn(aDifferences),
                         [](const ::testing::TestParamInfo<DifferenceCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(FileCompare, SameBytesAreSameAndOtherSizesAreSaid) {
    const std::string a = put("a", bytes);
    const FileComparison same = compare_files(a.c_str(), put("b", bytes).c_str());
    EXPECT_EQ(same.code, kErrorSuccess);
    EXPECT_TRUE(same.same);

    const std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    const FileComparison sizes = compare_files(a.c_str(), put("c", shorter).c_str());
    EXPECT_EQ(sizes.code, kErrorSuccess);
    EXPECT_FALSE(sizes.same);
    EXPECT_EQ(sizes.first_size, kFileBytes);
    EXPECT_EQ(sizes.second_size, kFileBytes - 1);

    const std::string missing = (folder.path() / "missing").string();
    EXPECT_EQ(compare_files(a.c_str(), missing.c_str()).code, kErrorFileNotFound);
}

struct ReadCase {
    const char* name;
    test::ReadFaults::Kind kind;
    std::uint64_t from;
    WinError code;  // kErrorSuccess: the compare finds the difference all the same
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const ReadCase aReadCases[] = {
    {"ShortReads",        test::ReadFaults::Kind::Short,     0,        kErrorSuccess},
    {"FailsAtOnce",       test::ReadFaults::Kind::Fails,     0,        kErrorIoDevice},
    {"FailsInPieceTwo",   test::ReadFaults::Kind::Fails,     0x500000, kErrorIoDevice},
    {"EndsInPieceTwo",    test::ReadFaults::Kind::EndsEarly, 0x500000, kErrorHandleEof},
};
// clang-format on

class FileCompareReads : public FileCompare, public ::testing::WithParamInterface<ReadCase> {};

// Both files are read through the seam: a read that fails before the difference is reached
// comes back as its code (an early end as kErrorHandleEof), and short reads change nothing.
TEST_P(FileCompareReads, AFailedReadComesBackAsItsCode) {
    const ReadCase& c = GetParam();
    std::vector<std::uint8_t> other = bytes;
    other[kFileBytes - 2] ^= 0x01;
    const std::string a = put("a", bytes);
    const std::string b = put("b", other);
    test::ReadFaults faults(c.kind, c.from);
    FileComparison found{};
    {
        const PlatformOverride use(faults);
        found = compare_files(a.c_str(), b.c_str());
    }
    EXPECT_GT(faults.reads(), 0);
    EXPECT_EQ(found.code, c.code);
    EXPECT_FALSE(found.same);
    if (c.code == kErrorSuccess) {
        EXPECT_EQ(found.difference, kFileBytes - 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, FileCompareReads, ::testing::ValuesIn(aReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) {
                             return std::string(param.param.name);
                         });

// The hook hears of every piece before it is compared, from 0 up, and of the whole size at the
// end; Ctrl-C at the second piece stops the compare there, so it hears of no third.
TEST_F(FileCompare, StopsAtCtrlCBetweenItsPieces) {
    const std::string a = put("a", bytes);
    const std::string b = put("b", bytes);
    std::vector<std::uint64_t> whole;
    {
        const CompareProgressHook hook([&](std::uint64_t compared) { whole.push_back(compared); });
        ASSERT_TRUE(compare_files(a.c_str(), b.c_str()).same);
    }
    ASSERT_GE(whole.size(), 4u) << "a compare of 9 MB looks for Ctrl-C at least three times";
    EXPECT_EQ(whole.front(), 0u);
    for (std::size_t i = 1; i < whole.size(); ++i) EXPECT_GT(whole[i], whole[i - 1]);
    EXPECT_EQ(whole.back(), kFileBytes);

    const InterruptCatcher catcher;
    std::vector<std::uint64_t> heard;
    bool sent = true;
    const CompareProgressHook hook([&](std::uint64_t compared) {
        heard.push_back(compared);
        if (heard.size() == 2) sent = test::send_ctrl_c();
    });
    const FileComparison stopped = compare_files(a.c_str(), b.c_str());
    if (!sent) GTEST_SKIP() << test::kNoCtrlC;
    EXPECT_EQ(stopped.code, kErrorCancelled);
    EXPECT_FALSE(stopped.same);
    EXPECT_EQ(heard, std::vector<std::uint64_t>(whole.begin(), whole.begin() + 2));
}

}  // namespace
}  // namespace talv
