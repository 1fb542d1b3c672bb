#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "common/platform.h"
#include "mix/driver/page_writes.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace talv {
namespace {

constexpr std::size_t kPage = 4096;

// Forty whole pages, so a case can start anywhere inside the first and still end inside them.
constexpr std::size_t kPages = 40;
struct alignas(kPage) Pages {
    std::uint8_t bytes[kPages * kPage];
};

// One differing byte in each of pages first to last - 1.
std::vector<std::size_t> in_pages(std::size_t first, std::size_t last) {
    std::vector<std::size_t> offsets;
    for (std::size_t page = first; page < last; ++page) offsets.push_back(page * kPage + 5);
    return offsets;
}

struct CopyCase {
    const char* name;
    std::size_t start;              // offset of the target in the aligned pages
    std::size_t count;              // bytes copied
    std::vector<std::size_t> diff;  // offsets (from the target) where the source differs
    std::size_t stored;             // pages stored to, counted by hand
};

class CopyChangedPages : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyChangedPages, StoresIntoPagesThatDifferAndTheStretchAfterThem) {
    const CopyCase& c = GetParam();
    const auto target = std::make_unique<Pages>();
    for (std::size_t i = 0; i < sizeof target->bytes; ++i) {
        target->bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::uint8_t* const at = target->bytes + c.start;
    std::vector<std::uint8_t> source(at, at + c.count);
    for (std::size_t offset : c.diff) source[offset] ^= 0x5A;
    const std::vector<std::uint8_t> before(target->bytes, target->bytes + sizeof target->bytes);

    EXPECT_EQ(copy_changed_pages({at, c.count}, source), c.stored);
    EXPECT_EQ(std::vector<std::uint8_t>(at, at + c.count), source);
    // Nothing outside the target changes.
    for (std::size_t i = 0; i < c.start; ++i) ASSERT_EQ(target->bytes[i], before[i]) << i;
    for (std::size_t i = c.start + c.count; i < sizeof target->bytes; ++i) {
        ASSERT_EQ(target->bytes[i], before[i]) << i;
    }
}

// A case's target (in fresh pages) and its source.
struct CopySetup {
    std::unique_ptr<Pages> pages = std::make_unique<Pages>();
    std::span<std::uint8_t> target;
    std::vector<std::uint8_t> source;

    explicit CopySetup(const CopyCase& c) {
        for (std::size_t i = 0; i < sizeof pages->bytes; ++i) {
            pages->bytes[i] = static_cast<std::uint8_t>(i * 7);
        }
        target = {pages->bytes + c.start, c.count};
        source.assign(target.begin(), target.end());
        for (std::size_t offset : c.diff) source[offset] ^= 0x5A;
    }
};

using StoreCalls = std::vector<std::pair<std::size_t, std::size_t>>;  // (at, bytes)

PageStore noting_store(std::span<std::uint8_t> target, StoreCalls& calls) {
    return [target, &calls](std::size_t at, std::span<const std::uint8_t> bytes) {
        calls.emplace_back(at, bytes.size());
        std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(at));
    };
}

// The source fed in parts of every size from 1 byte to 3 pages: the same store calls and the
// same count as one copy_changed_pages call.
TEST_P(CopyChangedPages, FedInPartsStoresAsInOneCall) {
    const CopyCase& c = GetParam();
    CopySetup whole(c);
    StoreCalls whole_calls;
    const std::size_t stored =
        copy_changed_pages(whole.target, whole.source, noting_store(whole.target, whole_calls));
    for (std::size_t part : {std::size_t{1}, std::size_t{1000}, kPage, kPage + 1, 3 * kPage}) {
        SCOPED_TRACE(part);
        CopySetup fed(c);
        StoreCalls calls;
        const PageStore store = noting_store(fed.target, calls);
        ChangedPageCopier copier(fed.target, fed.source, store);
        for (std::size_t end = part; end < c.count; end += part) copier.copy_to(end);
        EXPECT_EQ(copier.finish(), stored);
        EXPECT_EQ(calls, whole_calls);
        EXPECT_TRUE(std::equal(fed.target.begin(), fed.target.end(), fed.source.begin()));
    }
}

// Verdicts judged over ranges cut anywhere: a page is judged only when wholly inside a range,
// never the same when it differs, and the copy that follows them leaves the source's bytes.
TEST_P(CopyChangedPages, VerdictsJudgedInPartsKeepEveryByte) {
    const CopyCase& c = GetParam();
    for (std::size_t part : {std::size_t{1000}, kPage, 2 * kPage + 100, kPages * kPage}) {
        SCOPED_TRACE(part);
        CopySetup setup(c);
        PageVerdicts verdicts(setup.target);
        ASSERT_TRUE(verdicts.usable() || c.count == 0);
        for (std::size_t begin = 0; begin < c.count; begin += part) {
            verdicts.judge(setup.target, setup.source, begin, begin + part);
        }
        std::size_t judged = 0;
        for (std::size_t at = 0; at < c.count;) {
            const std::size_t into = (c.start + at) % kPage;
            const std::size_t end = std::min(c.count, at + kPage - into);
            const auto from = static_cast<std::ptrdiff_t>(at);
            const auto to = static_cast<std::ptrdiff_t>(end);
            const bool differs = !std::equal(setup.target.begin() + from,
                                             setup.target.begin() + to,
                                             setup.source.begin() + from);
            const PageVerdicts::Verdict verdict = verdicts.at(at);
            if (differs) {
                EXPECT_NE(verdict, PageVerdicts::kSame) << "page at " << at;
            }
            // A page that a cut runs through is left unknown.
            if (at / part != (end - 1) / part) {
                EXPECT_EQ(verdict, PageVerdicts::kUnknown) << at;
            }
            if (verdict != PageVerdicts::kUnknown) ++judged;
            at = end;
        }
        if (part == kPages * kPage && c.count > 0) {
            EXPECT_GT(judged, 0u);
        }
        StoreCalls calls;
        const PageStore store = noting_store(setup.target, calls);
        ChangedPageCopier copier(setup.target, setup.source, store, &verdicts);
        (void)copier.finish();
        EXPECT_TRUE(std::equal(setup.target.begin(), setup.target.end(), setup.source.begin()));
    }
}

// After a page that differs, 1, then 2, 4, 8 ... pages are stored unchecked: a page differing
// at 0 stores 0 and 1; differing pages 0 to 10 store 0 to 18 (checks at 0, 2, 5, 10 and 19).
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CopyChangedPages, testing::Values(
    CopyCase{"Same",              0,    3 * kPage,      {},                               0},
    CopyCase{"Empty",             0,    0,              {},                               0},
    CopyCase{"MiddlePage",        0,    3 * kPage,      {kPage + 17},                     2},
    CopyCase{"LastPage",          0,    3 * kPage,      {3 * kPage - 1},                  1},
    CopyCase{"FirstAndLast",      0,    3 * kPage,      {0, 3 * kPage - 1},               3},
    CopyCase{"TwiceInOnePage",    0,    3 * kPage,      {kPage, 2 * kPage - 1},           2},
    CopyCase{"FirstThenSame",     0,    kPages * kPage, {0},                              2},
    CopyCase{"StretchThenSame",   0,    kPages * kPage, in_pages(0, 11),                  19},
    CopyCase{"DiffersThroughout", 0,    kPages * kPage, in_pages(0, kPages),              kPages},
    // A sector-aligned start cuts the first page: its part counts as one.
    CopyCase{"CutFirstPage",      2048, 2 * kPage,      {0, kPage - 2048, 2 * kPage - 1}, 3},
    CopyCase{"CutPageSame",       2048, 2 * kPage,      {},                               0},
    CopyCase{"InsideOnePage",     100,  200,            {199},                            1},
    CopyCase{"ByteAfterBorder",   2048, kPage,          {kPage - 2048},                   1}),
    [](const testing::TestParamInfo<CopyCase>& param) { return std::string(param.param.name); });
// clang-format on

// Runs long enough to be handed over before they end: a call each time a run reaches
// kMaxStoredRun bytes, the same calls whether the source comes whole or in parts.
struct LongRunCase {
    const char* name;
    std::size_t start;                    // offset of the target in the aligned bytes
    std::size_t count;                    // bytes copied
    std::vector<std::size_t> same_pages;  // pages of the target the source leaves as they are
    std::vector<std::pair<std::size_t, std::size_t>> calls;  // (at, bytes), worked out by hand
    std::size_t stored;                                      // pages stored to
};

TEST(CopyChangedPagesLongRuns, RunsGoOutInCallsOfTheLongestRun) {
    constexpr std::size_t kRun = kMaxStoredRun;
    static_assert(kRun % kPage == 0 && kRun > kPages * kPage, "the cases above stay one call each");
    struct alignas(kPage) Bytes {
        std::uint8_t bytes[3 * kRun + 2 * kPage];
    };
    // Page 263 is the ninth a run through differing pages looks at (0, 2, 5, 10, 19, 36, 69,
    // 134, 263): found the same, it ends the run there.
    const LongRunCase cases[] = {
        {"DiffersThroughout", 0, 2 * kRun + 3 * kPage, {},
         {{0, kRun}, {kRun, kRun}, {2 * kRun, 3 * kPage}}, 515},
        {"SamePageEndsARun", 0, 3 * kRun, {263},
         {{0, kRun}, {kRun, 7 * kPage}, {264 * kPage, kRun}, {264 * kPage + kRun, 248 * kPage}},
         767},
        {"CutFirstPage", 2048, kRun + 2 * kPage, {},
         {{0, kRun + 2048}, {kRun + 2048, 6144}}, 259},
        {"ExactlyOneRun", 0, kRun, {}, {{0, kRun}}, 256},
    };
    for (const LongRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t part : {std::size_t{0}, kPage, 16 * kPage + 1, kRun + 1}) {
            SCOPED_TRACE(part);
            const auto target = std::make_unique<Bytes>();
            const std::span<std::uint8_t> view(target->bytes + c.start, c.count);
            std::vector<std::uint8_t> source(c.count, 0xA5);
            for (std::size_t page : c.same_pages) {
                std::fill_n(source.begin() + static_cast<std::ptrdiff_t>(page * kPage), kPage, 0);
            }
            StoreCalls calls;
            const PageStore store = noting_store(view, calls);
            // Part 0: the source whole, in one copy_changed_pages call.
            const std::size_t stored = part == 0 ? copy_changed_pages(view, source, store) : [&] {
                ChangedPageCopier copier(view, source, store);
                for (std::size_t end = part; end < c.count; end += part) copier.copy_to(end);
                return copier.finish();
            }();
            EXPECT_EQ(calls, c.calls);
            EXPECT_EQ(stored, c.stored);
            EXPECT_TRUE(std::equal(view.begin(), view.end(), source.begin()));
        }
    }
}

struct ClearCase {
    const char* name;
    std::size_t start;
    std::size_t count;
    std::vector<std::size_t> nonzero;  // offsets from the target that hold a byte not 0
    std::size_t stored;
};

class ClearNonzeroPages : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearNonzeroPages, StoresOnlyIntoPagesNotAlreadyZero) {
    const ClearCase& c = GetParam();
    const auto pages = std::make_unique<Pages>();
    Pages& target = *pages;
    for (std::size_t at : c.nonzero) target.bytes[c.start + at] = 0x80;
    // Bytes just outside the target are not 0 and must stay so.
    if (c.start > 0) target.bytes[c.start - 1] = 0x11;
    if (c.start + c.count < sizeof target.bytes) target.bytes[c.start + c.count] = 0x22;

    EXPECT_EQ(clear_nonzero_pages({target.bytes + c.start, c.count}), c.stored);
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(target.bytes[c.start + i], 0) << i;
    if (c.start > 0) {
        EXPECT_EQ(target.bytes[c.start - 1], 0x11);
    }
    if (c.start + c.count < sizeof target.bytes) {
        EXPECT_EQ(target.bytes[c.start + c.count], 0x22);
    }
}

// Through a store the same pages are cleared, the target itself never written: pages cleared
// one after the other go in one call (cut at kZeroRunSize bytes), and none that is 0 already.
TEST_P(ClearNonzeroPages, ThroughAStoreClearsTheSamePagesInRuns) {
    const ClearCase& c = GetParam();
    const auto pages = std::make_unique<Pages>();
    for (std::size_t at : c.nonzero) pages->bytes[c.start + at] = 0x80;
    const std::span<std::uint8_t> target(pages->bytes + c.start, c.count);
    const std::vector<std::uint8_t> before(target.begin(), target.end());
    std::vector<std::uint8_t> stored_bytes = before;
    StoreCalls calls;
    const PageStore store = [&](std::size_t at, std::span<const std::uint8_t> bytes) {
        calls.emplace_back(at, bytes.size());
        std::copy(bytes.begin(), bytes.end(), stored_bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    EXPECT_EQ(clear_nonzero_pages(target, {}, store), c.stored);
    EXPECT_TRUE(std::equal(target.begin(), target.end(), before.begin()));
    EXPECT_TRUE(std::all_of(stored_bytes.begin(), stored_bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        bytes += calls[i].second;
        if (i > 0) {
            EXPECT_GE(calls[i].first, calls[i - 1].first + calls[i - 1].second) << i;
        }
    }
    EXPECT_LE(bytes, c.stored * kPage);
    EXPECT_EQ(calls.empty(), c.stored == 0);
}

TEST(ClearNonzeroPagesRuns, AStretchOfPagesGoesInCallsOfTheZeroRun) {
    // Forty nonzero pages: runs of 16, 16 and 8 pages, back to back.
    const auto pages = std::make_unique<Pages>();
    for (std::size_t page = 0; page < kPages; ++page) pages->bytes[page * kPage + 3] = 1;
    StoreCalls calls;
    const PageStore store = [&](std::size_t at, std::span<const std::uint8_t> bytes) {
        calls.emplace_back(at, bytes.size());
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    };
    EXPECT_EQ(clear_nonzero_pages({pages->bytes, kPages * kPage}, {}, store), kPages);
    const StoreCalls expected = {{0, 16 * kPage}, {16 * kPage, 16 * kPage}, {32 * kPage, 8 * kPage}};
    EXPECT_EQ(calls, expected);
    // A page left as it is ends a run.
    pages->bytes[5 * kPage + 3] = 0;
    calls.clear();
    EXPECT_EQ(clear_nonzero_pages({pages->bytes, 8 * kPage}, {}, store), 7u);
    const StoreCalls split = {{0, 5 * kPage}, {6 * kPage, 2 * kPage}};
    EXPECT_EQ(calls, split);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ClearNonzeroPages, testing::Values(
    ClearCase{"AllZero",      0,    3 * kPage, {},                       0},
    ClearCase{"LastByte",     0,    3 * kPage, {3 * kPage - 1},          1},
    ClearCase{"EveryPage",    0,    3 * kPage, {5, kPage + 5, 3 * kPage - 5}, 3},
    ClearCase{"CutFirstPage", 1000, 2 * kPage, {0, kPage},               2},
    ClearCase{"CutLastPage",  1000, 2 * kPage, {2 * kPage - 1},          1}),
    [](const testing::TestParamInfo<ClearCase>& param) { return std::string(param.param.name); });
// clang-format on


// Pages first to last - 1.
std::vector<std::size_t> page_range(std::size_t first, std::size_t last) {
    std::vector<std::size_t> pages;
    for (std::size_t page = first; page < last; ++page) pages.push_back(page);
    return pages;
}

// Pages said to read as zeros hold other bytes here, so a copy that read them would find them
// different: the same stores and counts as over a target that holds zeros there show they are
// compared with zeros, unread.
struct ZeroCase {
    const char* name;
    std::vector<std::size_t> zero_pages;  // pages said to read as zeros
    std::vector<std::size_t> written;     // pages where the source is not what a zero-filled
                                          // target holds
};

class ZeroReadPages : public testing::TestWithParam<ZeroCase> {
protected:
    static constexpr std::uint8_t kPoison = 0xEE;

    bool said_zero(std::size_t page) const {
        const std::vector<std::size_t>& pages = GetParam().zero_pages;
        return std::find(pages.begin(), pages.end(), page) != pages.end();
    }
    // The target as the copy finds it: holed (other bytes where zeros are said) or filled.
    std::unique_ptr<Pages> target(bool holed) const {
        auto pages = std::make_unique<Pages>();
        for (std::size_t i = 0; i < sizeof pages->bytes; ++i) {
            const bool zero = said_zero(i / kPage);
            pages->bytes[i] = zero ? (holed ? kPoison : 0) : static_cast<std::uint8_t>(i * 7);
        }
        return pages;
    }
    std::vector<std::uint8_t> source() const {
        const std::unique_ptr<Pages> filled = target(false);
        std::vector<std::uint8_t> bytes(filled->bytes, filled->bytes + sizeof filled->bytes);
        for (std::size_t page : GetParam().written) bytes[page * kPage + 5] ^= 0x5A;
        return bytes;
    }
    ZeroReads zeros() const {
        return [this](std::size_t at, std::size_t length) {
            for (std::size_t page = at / kPage; page <= (at + length - 1) / kPage; ++page) {
                if (!said_zero(page)) return false;
            }
            return true;
        };
    }
    // Pages said to read as zeros that were not stored to still hold what the target held.
    void expect_unread_pages_kept(const Pages& holed, const StoreCalls& calls) const {
        std::vector<bool> stored(kPages);
        for (const auto& [at, bytes] : calls) {
            for (std::size_t page = at / kPage; page < (at + bytes) / kPage; ++page) {
                stored[page] = true;
            }
        }
        for (std::size_t page = 0; page < kPages; ++page) {
            if (said_zero(page) && !stored[page]) {
                EXPECT_EQ(holed.bytes[page * kPage], kPoison) << page;
            }
        }
    }
};

TEST_P(ZeroReadPages, CopyStoresAsOverAZeroFilledTarget) {
    const std::vector<std::uint8_t> source = this->source();
    const std::unique_ptr<Pages> filled = target(false);
    const std::unique_ptr<Pages> holed = target(true);
    StoreCalls filled_calls;
    StoreCalls holed_calls;
    const std::size_t filled_count = copy_changed_pages(
        filled->bytes, source, noting_store(filled->bytes, filled_calls));
    const ZeroReads reads = zeros();
    EXPECT_EQ(copy_changed_pages(holed->bytes, source, noting_store(holed->bytes, holed_calls),
                                 reads),
              filled_count);
    EXPECT_EQ(holed_calls, filled_calls);
    expect_unread_pages_kept(*holed, holed_calls);
}

TEST_P(ZeroReadPages, VerdictsJudgeAsOverAZeroFilledTarget) {
    const std::vector<std::uint8_t> source = this->source();
    const std::unique_ptr<Pages> filled = target(false);
    const std::unique_ptr<Pages> holed = target(true);
    const ZeroReads reads = zeros();
    PageVerdicts filled_verdicts(filled->bytes);
    PageVerdicts holed_verdicts(holed->bytes, reads);
    for (std::size_t begin = 0; begin < sizeof filled->bytes; begin += 7 * kPage) {
        filled_verdicts.judge(filled->bytes, source, begin, begin + 7 * kPage);
        holed_verdicts.judge(holed->bytes, source, begin, begin + 7 * kPage);
    }
    for (std::size_t page = 0; page < kPages; ++page) {
        EXPECT_EQ(holed_verdicts.at(page * kPage), filled_verdicts.at(page * kPage)) << page;
    }
    StoreCalls filled_calls;
    StoreCalls holed_calls;
    const PageStore filled_store = noting_store(filled->bytes, filled_calls);
    const PageStore holed_store = noting_store(holed->bytes, holed_calls);
    ChangedPageCopier filled_copier(filled->bytes, source, filled_store, &filled_verdicts);
    ChangedPageCopier holed_copier(holed->bytes, source, holed_store, &holed_verdicts, reads);
    EXPECT_EQ(holed_copier.finish(), filled_copier.finish());
    EXPECT_EQ(holed_calls, filled_calls);
    expect_unread_pages_kept(*holed, holed_calls);
}

TEST_P(ZeroReadPages, ClearingLeavesThemUnread) {
    const std::unique_ptr<Pages> filled = target(false);
    const std::unique_ptr<Pages> holed = target(true);
    EXPECT_EQ(clear_nonzero_pages(holed->bytes, zeros()), clear_nonzero_pages(filled->bytes));
    for (std::size_t page = 0; page < kPages; ++page) {
        EXPECT_EQ(holed->bytes[page * kPage], said_zero(page) ? kPoison : 0) << page;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ZeroReadPages, testing::Values(
    ZeroCase{"NoneSaid",           {},                              page_range(3, 9)},
    ZeroCase{"RerunOverAHole",     page_range(10, 30),                {}},
    ZeroCase{"FirstRunOverAHole",  page_range(0, kPages),             page_range(0, kPages)},
    ZeroCase{"SomeWrittenInAHole", page_range(10, 30),                {4, 12, 13, 29, 31}},
    ZeroCase{"HolesAndData",       {0, 1, 2, 20, 21, 38, 39},       {1, 21, 22, 39}}),
    [](const testing::TestParamInfo<ZeroCase>& param) { return std::string(param.param.name); });
// clang-format on

#if !defined(_WIN32)

// Over a real file: data in its first pages, the rest a hole or written zeros. The copy through
// the seam leaves the same bytes and stores as many pages either way, and over the hole a page
// left as it is was never read in.
class ZeroReadFile : public testing::Test {
protected:
    static constexpr std::size_t kFilePages = 64;
    static constexpr std::size_t kDataPages = 4;

    std::string make(const char* name, bool holed) {
        const std::string path = (folder.path() / name).string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        std::vector<std::uint8_t> bytes((holed ? kDataPages : kFilePages) * kPage, 0);
        std::fill(bytes.begin(), bytes.begin() + kDataPages * kPage, 0x33);
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
        EXPECT_EQ(::ftruncate(fd, kFilePages * kPage), 0);
        ::close(fd);
        return path;
    }

    struct Copied {
        std::size_t stored = 0;
        bool hole_said_zero = false;
        bool quiet_page_read = false;  // a page neither stored nor data was read in
        std::vector<std::uint8_t> bytes;
    };

    Copied copy(const std::string& path, const std::vector<std::uint8_t>& source) {
        Copied result;
        Handle file = kNoHandle;
        Handle mapping = kNoHandle;
        std::uint8_t* view = nullptr;
        EXPECT_EQ(os.open_file(path.c_str(), Access::ReadWrite, file), kErrorSuccess);
        EXPECT_EQ(os.create_mapping(file, Access::ReadWrite, 0, mapping), kErrorSuccess);
        EXPECT_EQ(os.map_view(mapping, Access::ReadWrite, 0, 0, view), kErrorSuccess);
        if (view == nullptr) return result;
        result.hole_said_zero = os.view_reads_as_zeros(view, kQuietPage * kPage, kPage);
        unsigned char before = 1;
        const bool known = ::mincore(view + kQuietPage * kPage, kPage, &before) == 0;
        const PageStore store = [this, view](std::size_t at, std::span<const std::uint8_t> bytes) {
            os.store_to_view(view, at, bytes);
        };
        result.stored = copy_changed_pages({view, kFilePages * kPage}, source, store,
                                           view_zero_reads(view, 0));
        unsigned char after = 0;
        result.quiet_page_read = known && (before & 1) == 0 &&
                                 ::mincore(view + kQuietPage * kPage, kPage, &after) == 0 &&
                                 (after & 1) != 0;
        result.bytes.assign(view, view + kFilePages * kPage);
        EXPECT_EQ(os.unmap_view(view), kErrorSuccess);
        EXPECT_EQ(os.close_handle(mapping), kErrorSuccess);
        EXPECT_EQ(os.close_handle(file), kErrorSuccess);
        return result;
    }

    // Far from the data, whose read-in may bring the pages around it along.
    static constexpr std::size_t kQuietPage = 60;

    Platform& os = system_platform();
    test::TempDir folder;
};

TEST_F(ZeroReadFile, CopyOverAHoleLeavesWhatItLeavesOverZeros) {
    std::vector<std::uint8_t> source(kFilePages * kPage, 0);
    std::fill(source.begin(), source.begin() + kDataPages * kPage, 0x33);  // data kept
    for (std::size_t page : {10u, 11u, 12u, 30u, 45u}) source[page * kPage + 9] = 0x7C;
    const Copied over_zeros = copy(make("zeros.bin", false), source);
    const Copied over_hole = copy(make("hole.bin", true), source);

    EXPECT_FALSE(over_zeros.hole_said_zero);
    EXPECT_EQ(over_hole.stored, over_zeros.stored);
    EXPECT_GT(over_hole.stored, 0u);
    EXPECT_EQ(over_hole.bytes, source);
    EXPECT_EQ(over_zeros.bytes, source);
    // Where the file system reports the hole, its untouched pages are never read in.
    if (over_hole.hole_said_zero) {
        EXPECT_FALSE(over_hole.quiet_page_read);
    }
}

#endif

}  // namespace
}  // namespace talv
