// The one compare the patch steps make before they write, and what its observer sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "patch/driver/place_check.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// RAM-form pointers over two buffers: index 0x10000 is byte 0.
struct TwoViews {
    // The original is all 0x00 and the hackable all 0xEE, so a compare that reads the wrong view
    // gives the wrong answer and the test shows it.
    Bytes original = Bytes(0x100, 0x00);
    Bytes hackable = Bytes(0x100, 0xEE);
    // The window covers indexes 0x10000 to 0x100FF, so index 0x10010 is byte 0x10 of either
    // buffer. The pointers go straight into the vectors, so they hold only while this object lives
    // and neither vector is resized.
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0x10000, original.size()}; }
};

// Ties the global observer pointer to a scope, so an ASSERT that leaves a test early cannot leave
// the pointer on a dead local. Declare it after the observer: locals are destroyed in reverse, so
// the pointer is cleared before the observer goes.
class ObserverSet {
public:
    explicit ObserverSet(PlaceCheckObserver& observer) { g_pPlaceCheckObserver = &observer; }
    // Resets to null and not to the earlier observer, so two of these must not overlap in one
    // test.
    ~ObserverSet() { g_pPlaceCheckObserver = nullptr; }
    ObserverSet(const ObserverSet&) = delete;
    ObserverSet& operator=(const ObserverSet&) = delete;
};

struct MaskCase {
    const char* name;
    Bytes held;  // at index 0x10010
    bool passes;
};

// A jal's bytes under the mask of its displacement: FF 03 FF FF.
// clang-format off
const MaskCase aMaskCases[] = {
    {"Exact",                  {0x01, 0xAC, 0x00, 0xF0}, true},
    {"OtherOpcodeBits",        {0x01, 0xA8, 0x00, 0xF0}, true},   // bits 2-7 of byte 1 left out
    {"LowBitsOfTheOpcodeByte", {0x01, 0xAD, 0x00, 0xF0}, false},  // bit 0 of byte 1 counts
    {"FirstByte",              {0x00, 0xAC, 0x00, 0xF0}, false},
    {"LastByte",               {0x01, 0xAC, 0x00, 0xF1}, false},
};
// clang-format on

class PlaceCheckMask : public ::testing::TestWithParam<MaskCase> {};

// Both sides count only under the mask 0x03 for byte 1: 0xAC and 0xA8 both give 0 and pass, while
// 0xAD gives 1 and fails.
TEST_P(PlaceCheckMask, OnlyTheMaskedBitsCount) {
    const MaskCase& c = GetParam();
    TwoViews views;
    std::copy(c.held.begin(), c.held.end(), views.original.begin() + 0x10);
    // The mask is replaced after the check is built, and it needs one byte for each expected byte.
    PlaceCheck check = place_check(0x10010, {0x01, 0xAC, 0x00, 0xF0});
    check.mask = {0xFF, 0x03, 0xFF, 0xFF};
    EXPECT_EQ(original_holds(views.ptrs(), check), c.passes);
    // The hackable view holds 0xEE: it is not what is compared.
    EXPECT_FALSE(hackable_holds(views.ptrs(), check));
}

// The name function makes the case name part of the test name, so each name must be unique and a
// valid identifier part, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Masks, PlaceCheckMask, ::testing::ValuesIn(aMaskCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PlaceCheck, EveryBitOfEachByteWhereNoMaskIsGiven) {
    const PlaceCheck check = place_check(0x10020, {0x63, 0xA4});
    EXPECT_EQ(check.count, 2);
    EXPECT_EQ(Bytes(check.mask_bytes().begin(), check.mask_bytes().end()), (Bytes{0xFF, 0xFF}));
    TwoViews views;
    views.original[0x20] = 0x63;
    // 0xA5 differs from the expected 0xA4 in bit 0 only, so ignoring even that one bit would make
    // this compare pass.
    views.original[0x21] = 0xA5;
    EXPECT_FALSE(original_holds(views.ptrs(), check));
    views.original[0x21] = 0xA4;
    EXPECT_TRUE(original_holds(views.ptrs(), check));
}

// The out-of-range checks expect the very values that fill the views, so only the range rule can
// make them fail.
TEST(PlaceCheck, BytesOutsideTheWindowNeverPassAndAreNotRead) {
    TwoViews views;
    PlaceCheckObserver observer;
    const ObserverSet set(observer);
    // The last two bytes of the window are 0x100FE and 0x100FF.
    EXPECT_FALSE(original_holds(views.ptrs(), place_check(0x100FF, {0x00, 0x00})));
    // Starts one byte before the window; its second byte, index 0x10000, is inside, but a partly
    // covered check fails as a whole.
    EXPECT_FALSE(original_holds(views.ptrs(), place_check(0x0FFFF, {0x00, 0x00})));
    EXPECT_FALSE(hackable_holds(views.ptrs(), place_check(0x100FF, {0xEE, 0xEE})));
    EXPECT_TRUE(original_holds(views.ptrs(), place_check(0x100FE, {0x00, 0x00})));
    // Of the four calls only the one at 0x100FE lies fully inside, and only it reaches the
    // observer. A refused range leaves no record.
    EXPECT_EQ(observer.checks.size(), 1u);
}

TEST(PlaceCheck, TheObserverSeesEachCompareAtItsIsoOffset) {
    TwoViews views;
    PlaceCheckObserver observer;
    const ObserverSet set(observer);
    // As a pass maps it: the views' first byte is ISO 0x12340000.
    observe_window(views.original.data(), views.hackable.data(), 0x12340000, views.original.size());
    // Index 0x10040 is 0x40 bytes into the view, so the observer should report 0x12340000 + 0x40 =
    // 0x12340040.
    PlaceCheck masked = place_check(0x10040, {0x01, 0xAC, 0x00, 0xF0});
    masked.mask = {0xFF, 0x03, 0xFF, 0xFF};
    (void)original_holds(views.ptrs(), masked);
    (void)hackable_holds(views.ptrs(), place_check(0x10004, {0xEE}));
    // Must be an ASSERT: the references below index the vector and would be invalid if a record
    // were missing.
    ASSERT_EQ(observer.checks.size(), 2u);
    const ObservedCheck& first = observer.checks[0];
    EXPECT_TRUE(first.placed);
    EXPECT_FALSE(first.hackable);
    EXPECT_EQ(first.iso, 0x12340040u);
    EXPECT_EQ(first.expected, (Bytes{0x01, 0xAC, 0x00, 0xF0}));
    EXPECT_EQ(first.mask, (Bytes{0xFF, 0x03, 0xFF, 0xFF}));
    const ObservedCheck& second = observer.checks[1];
    EXPECT_TRUE(second.placed);
    EXPECT_TRUE(second.hackable);
    EXPECT_EQ(second.iso, 0x12340004u);
    EXPECT_EQ(second.expected, (Bytes{0xEE}));
}

// Both pairs of views use the same index range, so only the buffer addresses can tell them apart.
// The compare itself still passes and is still recorded, just without a known ISO place.
TEST(PlaceCheck, ACompareOutsideTheWindowTheObserverKnowsIsNotPlaced) {
    TwoViews told;
    TwoViews other;
    PlaceCheckObserver observer;
    const ObserverSet set(observer);
    observe_window(told.original.data(), told.hackable.data(), 0x1000, told.original.size());
    EXPECT_TRUE(original_holds(other.ptrs(), place_check(0x10000, {0x00})));
    ASSERT_EQ(observer.checks.size(), 1u);
    EXPECT_FALSE(observer.checks[0].placed);
}

TEST(PlaceCheck, AllStopsAtTheFirstThatFails) {
    TwoViews views;
    PlaceCheckObserver observer;
    const ObserverSet set(observer);
    // The second check expects 0x01 where the original still holds 0x00, so the first run ends
    // there and the third check is not compared.
    const PlaceCheck checks[] = {place_check(0x10000, {0x00}), place_check(0x10001, {0x01}),
                                 place_check(0x10002, {0x00})};
    EXPECT_FALSE(original_holds_all(views.ptrs(), checks));
    EXPECT_EQ(observer.checks.size(), 2u);
    views.original[1] = 0x01;
    EXPECT_TRUE(original_holds_all(views.ptrs(), checks));
    // The records add up over both runs: 2 from the stopped one and 3 from the full one.
    EXPECT_EQ(observer.checks.size(), 5u);
}

TEST(PlaceCheck, NothingIsObservedWhileNoObserverIsSet) {
    TwoViews views;
    // Creating an observer does not register it; only the global pointer does. The first compare
    // runs before any ObserverSet, the second after one has come and gone.
    PlaceCheckObserver observer;
    EXPECT_TRUE(original_holds(views.ptrs(), place_check(0x10000, {0x00})));
    {
        const ObserverSet set(observer);
    }
    EXPECT_TRUE(original_holds(views.ptrs(), place_check(0x10000, {0x00})));
    EXPECT_TRUE(observer.checks.empty());
    EXPECT_EQ(g_pPlaceCheckObserver, nullptr);
}

}  // namespace
}  // namespace talv
