#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "mix/driver/page_writes.h"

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

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ClearNonzeroPages, testing::Values(
    ClearCase{"AllZero",      0,    3 * kPage, {},                       0},
    ClearCase{"LastByte",     0,    3 * kPage, {3 * kPage - 1},          1},
    ClearCase{"EveryPage",    0,    3 * kPage, {5, kPage + 5, 3 * kPage - 5}, 3},
    ClearCase{"CutFirstPage", 1000, 2 * kPage, {0, kPage},               2},
    ClearCase{"CutLastPage",  1000, 2 * kPage, {2 * kPage - 1},          1}),
    [](const testing::TestParamInfo<ClearCase>& param) { return std::string(param.param.name); });
// clang-format on

}  // namespace
}  // namespace talv
