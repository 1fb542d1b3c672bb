/*
 * Checks the fixed patch lists against figures worked out by hand, first as data and then by
 * applying them to fake buffers. The data tests walk each list up to its terminator and compare
 * record counts, pass order, address bounds, jump targets and the likeness of the two front end
 * passes. The applying tests go through ListRun, which plants the bytes a record expects in an
 * original buffer and lets apply_patch_list write to a separate hackable one. Counters gather in
 * the caller's PatchRun and messages in an OutputCapture, which has to exist before the lists are
 * applied. A change to any list therefore usually needs its row in aListFigures and the totals
 * changed with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/output.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_plan.h"
#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/patch_run.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fourteen lists counted by hand, row by row: pass, records and per-operation counts.
struct ListFigures {
    const char* name;
    // Compared by address in the pass order test, so a row must point at the very array the pass
    // uses, not at an equal copy.
    const PatchRecord* list;
    int pass;
    // The six counts after records add up to it, as no list uses the two remaining kinds: for
    // aFrontEndPatches 2 + 1 + 9 + 0 + 1 + 2 = 15.
    int records, handlers, byte_strings, literals, nop_pairs, jr, jal;
};

// clang-format off
const ListFigures aListFigures[] = {
    //  name                       list                      pass rec hnd str lit nop jr jal
    {"aFrontEndPatches",        aFrontEndPatches,        1,  15,  2,  1,  9,  0,  1,  2},
    {"aFrontEndHooks",          aFrontEndHooks,          1,   3,  0,  0,  0,  0,  1,  2},
    {"aFrontEndStringPatches",  aFrontEndStringPatches,  1,   4,  0,  1,  0,  0,  1,  2},
    {"aFrontEndWeaponPatches",  aFrontEndWeaponPatches,  1,  18,  1,  0,  2,  8,  1,  6},
    {"aFrontEnd2StringPatches", aFrontEnd2StringPatches, 2,   5,  1,  1,  0,  0,  1,  2},
    {"aFrontEnd2WeaponPatches", aFrontEnd2WeaponPatches, 2,  18,  1,  0,  2,  8,  1,  6},
    {"aRegion139EAPatches",     aRegion139EAPatches,     3,   7,  1,  1,  2,  0,  2,  1},
    {"aRegion139EAPatches2",    aRegion139EAPatches2,    3,  11,  0,  1,  7,  0,  2,  1},
    {"aZoneSubtitlePatches",    aZoneSubtitlePatches,    7,   5,  1,  0,  0,  0,  1,  3},
    {"aKelmorvinIntroPatches",  aKelmorvinIntroPatches,  8,  13,  1,  0,  5,  0,  2,  5},
    {"aLevel21Patches",         aLevel21Patches,         9,   9,  0,  0,  4,  0,  2,  3},
    {"aRegion126800Patches",    aRegion126800Patches,    10,  1,  0,  0,  0,  0,  0,  1},
    {"aEndOfGamePatches",       aEndOfGamePatches,       12,  7,  1,  0,  5,  0,  0,  1},
    {"aRegion14B1APatches",     aRegion14B1APatches,     13,  5,  1,  0,  3,  0,  0,  1},
};
// clang-format on

std::vector<PatchRecord> records_of(const PatchRecord* list) {
    // A record with ram_offset 0 ends a list, so no real record can have that offset, and a list
    // without the terminator would be read past its end. The copies still point at the list's own
    // byte arrays.
    std::vector<PatchRecord> out;
    for (const PatchRecord* r = list; r->ram_offset != 0; ++r) out.push_back(*r);
    return out;
}

int count_kind(const std::vector<PatchRecord>& records, std::uint32_t kind) {
    return static_cast<int>(std::count_if(records.begin(), records.end(),
                                          [&](const PatchRecord& r) { return r.kind() == kind; }));
}

// Bytes a record writes from its RAM address (a handler: at least the two it checks).
std::uint32_t write_span(const PatchRecord& r) {
    // A byte string shorter than two bytes still spans two, because the check bytes of a record
    // are a pair. A nop pair, a jr and a jal are each two V810 halfwords, hence 4.
    switch (r.kind()) {
    case kPatchByteString: return std::max<std::uint32_t>(2, r.byte_count());
    case kPatch4ByteLiteral:
    case kPatchNop2:
    case kPatchJmp:
    case kPatchJal: return 4;
    default: return 2;
    }
}

// Counts each kind separately, so swapping one kind of record for another is caught even when the
// list keeps its length.
TEST(PatchPlan, EveryListHasItsHandCountedRecordsAndOperations) {
    int total = 0;
    for (const ListFigures& f : aListFigures) {
        SCOPED_TRACE(f.name);
        const auto records = records_of(f.list);
        EXPECT_EQ(static_cast<int>(records.size()), f.records);
        EXPECT_EQ(count_kind(records, kPatchHandler), f.handlers);
        EXPECT_EQ(count_kind(records, kPatchByteString), f.byte_strings);
        EXPECT_EQ(count_kind(records, kPatch2ByteLiteral), f.literals);
        EXPECT_EQ(count_kind(records, kPatchNop2), f.nop_pairs);
        EXPECT_EQ(count_kind(records, kPatchJmp), f.jr);
        EXPECT_EQ(count_kind(records, kPatchJal), f.jal);
        // Four-byte literals and single nops are offered by the engine but used by no list.
        EXPECT_EQ(count_kind(records, kPatch4ByteLiteral), 0);
        EXPECT_EQ(count_kind(records, kPatchNop1), 0);
        for (const PatchRecord& r : records) {
            // Kind and length must fit in the low 16 bits of kind_len; anything above them would
            // be a mistyped record.
            EXPECT_EQ(r.kind_len >> 16, 0u) << std::hex << r.ram_offset;
            // Holds both ways: a handler record without a function fails, and so does a plain
            // record that carries one.
            EXPECT_EQ(r.kind() == kPatchHandler, r.handler != nullptr) << std::hex << r.ram_offset;
        }
        total += static_cast<int>(records.size());
    }
    EXPECT_EQ(total, 121);
}

// Flattens the passes into (pass number, list) pairs and matches them index by index with
// aListFigures, so the table rows must stand in the order of application, not just under the right
// pass.
TEST(PatchPlan, PassesApplyTheCountedListsInOrder) {
    std::vector<std::pair<int, const PatchRecord*>> applied;
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        for (const PatchRecord* list : pass.lists) {
            // A pass may leave list slots null; they are skipped and take no place in the order.
            if (list != nullptr) applied.emplace_back(pass.number, list);
        }
    }
    // An assertion rather than an expectation, because the loop below indexes aListFigures by the
    // applied count.
    ASSERT_EQ(applied.size(), std::size(aListFigures));
    for (std::size_t i = 0; i < applied.size(); ++i) {
        EXPECT_EQ(applied[i].first, aListFigures[i].pass) << aListFigures[i].name;
        EXPECT_EQ(applied[i].second, aListFigures[i].list) << aListFigures[i].name;
    }
}

// A RAM-form window as the pass maps it: misalignment m = region start mod G.
WindowPtrs fake_ram_window(Bytes& original, Bytes& hackable, std::uint32_t region_start,
                           std::uint32_t granularity) {
    // The mapping starts at the granularity boundary at or below the region, so buffer byte 0
    // stands for the RAM address kRamBase - m. For region 0x9000 and granularity 0x10000, m is
    // 0x9000 and kRamBase itself is at index 0x9000; with granularity 0x1000, m is 0.
    const std::uint32_t m = region_start % granularity;
    return {original.data(), hackable.data(),
            static_cast<std::int64_t>(kRamBase) - static_cast<std::int64_t>(m), original.size()};
}

// Each granularity is the strict one at a different edge. The coarse one can give a larger m,
// which moves the fixed-length window down and brings its end closer; the fine one gives the
// smaller m and so the higher start.
TEST(PatchPlan, EveryRecordLiesInsideItsPassWindowForEitherGranularity) {
    for (std::uint32_t granularity : {0x1000u, 0x10000u}) {
        for (const PassSpec& pass : patch_passes()) {
            if (pass.shape != PassShape::Fixed) continue;
            const std::uint32_t m = pass.region_start % granularity;
            const std::int64_t first = std::int64_t{kRamBase} - m;
            const std::int64_t end = first + pass.window;
            for (const PatchRecord* list : pass.lists) {
                if (list == nullptr) continue;
                for (const PatchRecord& r : records_of(list)) {
                    EXPECT_GE(std::int64_t{r.ram_offset}, first) << std::hex << r.ram_offset;
                    // The end is exclusive, so a record may finish exactly on it. For a handler
                    // only its two checked bytes are measured, not what its function goes on to
                    // write.
                    EXPECT_LE(std::int64_t{r.ram_offset} + write_span(r), end)
                        << "pass " << pass.number << std::hex << " record 0x" << r.ram_offset;
                }
            }
        }
    }
}

TEST(PatchPlan, EveryJumpReachesANewFunctionVector) {
    std::set<std::uint32_t> vectors;
    // Vectors are 4 bytes apart, the size of one jr: (0xB2CC - 0xB20C) / 4 + 1 = 49.
    for (std::uint32_t v = 0xB20C; v <= 0xB2CC; v += 4) vectors.insert(v);
    ASSERT_EQ(vectors.size(), 49u);

    // Collects the destinations in a set, so several jumps to one vector count once. Comparing the
    // whole set afterwards also catches a vector that no list jumps to any more.
    std::set<std::uint32_t> reached;
    for (const ListFigures& f : aListFigures) {
        for (const PatchRecord& r : records_of(f.list)) {
            if (r.kind() != kPatchJmp && r.kind() != kPatchJal) continue;
            EXPECT_TRUE(vectors.count(r.value)) << f.name << std::hex << " 0x" << r.ram_offset;
            reached.insert(r.value);
        }
    }
    // 0xB220 to 0xB260, 0xB270 to 0xB278, 0xB288 to 0xB2A0 and 0xB2A8 to 0xB2CC, all 4 apart.
    std::set<std::uint32_t> expected;
    // Both ends are inclusive: 17 + 3 + 7 + 10 = 37 of the 49 vectors are reached from these
    // lists.
    const std::pair<std::uint32_t, std::uint32_t> aRanges[] = {
        {0xB220, 0xB260}, {0xB270, 0xB278}, {0xB288, 0xB2A0}, {0xB2A8, 0xB2CC}};
    for (auto [lo, hi] : aRanges) {
        for (std::uint32_t v = lo; v <= hi; v += 4) expected.insert(v);
    }
    EXPECT_EQ(reached, expected);
}

// For a jump record value is the absolute destination; the displacement is worked out only when
// the record is applied.
std::set<std::uint32_t> targets_of(const PatchRecord* list) {
    std::set<std::uint32_t> out;
    for (const PatchRecord& r : records_of(list)) {
        if (r.kind() == kPatchJmp || r.kind() == kPatchJal) out.insert(r.value);
    }
    return out;
}

// Both front end passes must reach the same nine vectors, 0xB228 to 0xB248, through their string
// and weapon lists together. A new function behind one of these vectors therefore has to suit
// callers in both passes.
TEST(PatchPlan, SharedVectors) {
    std::set<std::uint32_t> twin = targets_of(aFrontEndStringPatches);
    for (std::uint32_t v : targets_of(aFrontEndWeaponPatches)) twin.insert(v);
    std::set<std::uint32_t> expected;
    for (std::uint32_t v = 0xB228; v <= 0xB248; v += 4) expected.insert(v);
    EXPECT_EQ(twin, expected);

    std::set<std::uint32_t> twin2 = targets_of(aFrontEnd2StringPatches);
    for (std::uint32_t v : targets_of(aFrontEnd2WeaponPatches)) twin2.insert(v);
    EXPECT_EQ(twin2, expected);

    std::set<std::uint32_t> shared;
    const auto intro = targets_of(aKelmorvinIntroPatches);
    // Intersects the two lists: the three vectors left serve both, so changing one of those
    // functions for the intro changes level 21 as well.
    for (std::uint32_t v : targets_of(aLevel21Patches)) {
        if (intro.count(v)) shared.insert(v);
    }
    EXPECT_EQ(shared, (std::set<std::uint32_t>{0xB2B4, 0xB2B8, 0xB2C0}));
}

// Two records are twins when only the address differs, the second being lower by the given amount.
// Bytes are compared as pointers, so an equal but separate array fails.
void expect_twin(const PatchRecord& first, const PatchRecord& second, std::uint32_t lower) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << first.ram_offset);
    EXPECT_EQ(second.kind_len, first.kind_len);
    EXPECT_EQ(second.check[0], first.check[0]);
    EXPECT_EQ(second.check[1], first.check[1]);
    EXPECT_EQ(second.ram_offset, first.ram_offset - lower);
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(second.bytes, first.bytes);  // block B is one array serving both
    EXPECT_EQ(second.handler, first.handler);
}

TEST(PatchPlan, SecondFrontEndListsAreTwinsOfTheFrontEnds) {
    const auto strings = records_of(aFrontEndStringPatches);
    const auto strings2 = records_of(aFrontEnd2StringPatches);
    // The second list has one extra record at its end, 5 against 4. The loop runs over the shorter
    // list, and the extra record is checked on its own.
    ASSERT_EQ(strings2.size(), strings.size() + 1);
    for (std::size_t i = 0; i < strings.size(); ++i) expect_twin(strings[i], strings2[i], 0x14C0);
    EXPECT_EQ(strings2.back().kind(), kPatchHandler);
    EXPECT_EQ(strings2.back().handler, &hack_cursor_and_font);

    const auto weapons = records_of(aFrontEndWeaponPatches);
    const auto weapons2 = records_of(aFrontEnd2WeaponPatches);
    ASSERT_EQ(weapons2.size(), weapons.size());
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        // The handler addresses the weapon list, which sits 0x1F6C lower; the code 0x14C0.
        const bool handler = weapons[i].kind() == kPatchHandler;
        if (handler) {
            EXPECT_EQ(weapons[i].handler, &read_weapon_str_anime);
        }
        // The code distance can be seen at the literal tested further down: 0x14F94 - 0x14C0 =
        // 0x13AD4.
        expect_twin(weapons[i], weapons2[i], handler ? 0x1F6C : 0x14C0);
    }
}

// Splits a text-code block into (code, number of 0xFF) strings, stopping at the first byte
// that does not start a string.
std::vector<std::pair<int, int>> strings_of(const std::uint8_t* block, std::size_t length,
                                            std::size_t& consumed) {
    // One string is a code of 0x80 or more, a run of 0xFF and a zero, so 8E FF 00 gives (0x8E, 1)
    // and takes three bytes.
    std::vector<std::pair<int, int>> out;
    std::size_t i = 0;
    while (i < length && block[i] >= 0x80) {
        const int code = block[i++];
        int ffs = 0;
        while (i < length && block[i] == 0xFF) { ++ffs; ++i; }
        // An unfinished string is not added to the result, but its bytes are already counted as
        // consumed; the caller then sees a string missing.
        if (i == length || block[i] != 0) break;
        ++i;
        out.emplace_back(code, ffs);
    }
    consumed = i;
    return out;
}

// A string with n bytes of 0xFF takes n + 2 bytes, which accounts for each length. The first block
// is 3 * 3 + 14 * 11 = 163 bytes of strings and a tail of 23, 186 in all; the block of twelve
// strings is 12 * 7 = 84.
TEST(PatchPlan, TextCodeBlocksHaveTheStatedStrings) {
    struct Case {
        const PatchRecord* list;
        std::size_t index;
        std::uint32_t length;
        std::vector<std::pair<int, int>> strings;
        Bytes tail;
    };
    std::vector<std::pair<int, int>> a = {{0x8E, 1}, {0x8F, 1}, {0x90, 1}};
    for (int code = 0x80; code <= 0x8D; ++code) a.emplace_back(code, 9);
    std::vector<std::pair<int, int>> b;
    for (int code = 0x80; code <= 0x8B; ++code) b.emplace_back(code, 5);
    const Case cases[] = {
        {aFrontEndPatches, 5, 186, a,
         {0x10, 0x12, 0x14, 0x16, 0x18, 0x12, 0x14, 0x16, 0x12, 0x14, 0x14, 0x14,
          0x04, 0x04, 0x03, 0x03, 0x01, 0x02, 0x03, 0x02, 0x02, 0x02, 0x00}},
        {aFrontEndStringPatches, 3, 84, b, {}},
        {aFrontEnd2StringPatches, 3, 84, b, {}},
        {aRegion139EAPatches, 2, 44,
         {{0x81, 3}, {0x82, 3}, {0x83, 6}, {0x84, 6}, {0x83, 7}, {0x84, 7}}, {}},
        {aRegion139EAPatches2, 0, 29,
         {{0x85, 3}, {0x86, 1}, {0x87, 2}, {0x88, 2}, {0x89, 3}, {0x85, 3}, {0x86, 1}}, {}},
    };
    for (const Case& c : cases) {
        // The index is the record's place in its list, so inserting a record before it means
        // changing the case too.
        const PatchRecord& r = c.list[c.index];
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << r.ram_offset);
        ASSERT_EQ(r.kind(), kPatchByteString);
        ASSERT_EQ(r.byte_count(), c.length);
        std::size_t consumed = 0;
        EXPECT_EQ(strings_of(r.bytes, r.byte_count(), consumed), c.strings);
        // Whatever follows the last string must equal the tail exactly; an empty tail means the
        // strings fill the block.
        EXPECT_EQ(Bytes(r.bytes + consumed, r.bytes + r.byte_count()), c.tail);
    }
}

// Applies every non-handler record of a list, one at a time in list order, over an original
// that holds each record's check bytes. Handlers belong to other code and are left out.
// The counters go to the patch run given.
struct ListRun {
    // Held by reference and owned by the caller, so several runs can add to the same counters.
    PatchRun& patch;
    Bytes original = Bytes(0x100000, 0);
    Bytes hackable = Bytes(0x100000, 0xEE);
    WindowPtrs ptrs;
    std::uint32_t region;

    ListRun(PatchRun& patch_run, std::uint32_t region_start) : patch(patch_run), region(region_start) {
        // Takes raw pointers into the two vectors, so they must not be resized afterwards, and a
        // copied ListRun would still point into the buffers it was copied from.
        ptrs = fake_ram_window(original, hackable, region_start, 0x10000);
    }
    bool apply(const PatchRecord* list) {
        for (const PatchRecord& r : records_of(list)) {
            if (r.kind() == kPatchHandler) continue;
            // Planted just before the record is applied, so records with overlapping addresses
            // each find the check bytes they expect.
            std::uint8_t* at = original.data() + (r.ram_offset - ptrs.first);
            at[0] = r.check[0];
            at[1] = r.check[1];
            // apply_patch_list walks to a terminator, so a single record needs one behind it.
            const PatchRecord single[] = {r, patch_end()};
            if (!apply_patch_list(patch, single, ptrs)) return false;
        }
        return true;
    }
    Bytes hack(std::uint32_t ram, std::size_t n) const {
        const auto at = hackable.begin() + (ram - ptrs.first);
        return {at, at + static_cast<std::ptrdiff_t>(n)};
    }
};

// Of the 121 records, 10 handlers are left out and 5 byte strings count as text groups, which
// leaves 106 instructions. A nop pair, a jr or a jal therefore adds one, not one per halfword.
TEST(PatchPlan, ListsAddTheStatedCounterTotals) {
    PatchRun patch;
    OutputCapture output;
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        // Each pass gets fresh buffers, while the counters in patch run on through all of them.
        ListRun run(patch, pass.region_start);
        for (const PatchRecord* list : pass.lists) {
            if (list != nullptr) {
                ASSERT_TRUE(run.apply(list)) << "pass " << pass.number;
            }
        }
    }
    EXPECT_EQ(patch.nProcessorInstructions, 106);
    EXPECT_EQ(patch.nTextStringGroups, 5);
    EXPECT_EQ(patch.nGraphicsDataGroups, 0);
    EXPECT_EQ(output.text(), "");
}

// The four bytes of a jal make way for a two-byte instruction, 0x40DF, and one V810 nop, 0x9A00,
// both stored low byte first.
TEST(PatchPlan, WeaponListsLeaveTheLiteralFollowedByOneNop) {
    PatchRun patch;
    OutputCapture output;
    struct Case { const PatchRecord* list; std::uint32_t region; std::uint32_t ram; };
    const Case cases[] = {
        {aFrontEndWeaponPatches, 0x00009000, 0x14F94},
        {aFrontEnd2WeaponPatches, 0x1393A000, 0x13AD4},
    };
    for (const Case& c : cases) {
        ListRun run(patch, c.region);
        ASSERT_TRUE(run.apply(c.list));
        EXPECT_EQ(run.hack(c.ram, 4), (Bytes{0xDF, 0x40, 0x00, 0x9A})) << std::hex << c.ram;
        // The original still holds the check bytes 00 AC, the first halfword of a jal: patches are
        // written to the hackable view alone.
        EXPECT_EQ(run.original[c.ram - run.ptrs.first], 0x00);
        EXPECT_EQ(run.original[c.ram - run.ptrs.first + 1], 0xAC);
    }
}

TEST(PatchPlan, FrontEndHooksEncodeAsWorkedOut) {
    PatchRun patch;
    OutputCapture output;
    ListRun run(patch, 0x9000);
    ASSERT_TRUE(run.apply(aFrontEndPatches));
    // The displacement is 0xB220 - 0x10A7E = -0x585E, or 0x3FFA7A2 in 26 bits. With the jal opcode
    // the word is 0xAFFFA7A2, stored high halfword first and each halfword low byte first. The jr
    // below works the same way: -0x93F8 gives 0xABFF6C08.
    EXPECT_EQ(run.hack(0x10A7E, 4), (Bytes{0xFF, 0xAF, 0xA2, 0xA7}));  // jal 0xB220
    EXPECT_EQ(run.hack(0x1461C, 4), (Bytes{0xFF, 0xAB, 0x08, 0x6C}));  // jr 0xB224
    EXPECT_EQ(run.hack(0x10664, 2), (Bytes{0x0C, 0x08}));              // literal low byte first
}

TEST(PatchPlan, AMismatchNamesTheRecordAndStopsTheList) {
    PatchRun patch;
    OutputCapture output;
    ListRun run(patch, 0x9000);
    // Record 2 of aFrontEndHooks finds other bytes: record 1 stays written, record 3 does not.
    std::uint8_t* at = run.original.data() + (0x10AC8 - run.ptrs.first);
    // Record 2 expects other bytes than 00 AD, while record 1 gets its matching 00 AC below.
    at[0] = 0x00;
    at[1] = 0xAD;
    std::uint8_t* first = run.original.data() + (0x10AB8 - run.ptrs.first);
    first[0] = 0x00;
    first[1] = 0xAC;
    // Called directly with the whole list, since ListRun::apply would plant matching bytes and
    // hide the mismatch.
    EXPECT_FALSE(apply_patch_list(patch, aFrontEndHooks, run.ptrs));
    EXPECT_EQ(output.text(),
              "patch_jal_instruction - The patch at 0x00010ac8 doesn't match!\nAborting!\n");
    // The untouched filler is 0xEE, so any other content shows that record 1 was written. Nothing
    // is rolled back after a failure, and the counter keeps that one instruction.
    EXPECT_NE(run.hack(0x10AB8, 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(run.hack(0x10AC8, 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(run.hack(0x1608E, 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(patch.nProcessorInstructions, 1);
}

}  // namespace
}  // namespace talv
