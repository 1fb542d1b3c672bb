#include <gtest/gtest.h>

#include <cstdint>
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
