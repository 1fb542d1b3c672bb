/*
 * Checks the V810 jump encoders and the patch-list engine against small byte windows. A test
 * plants a record's two check bytes in the original buffer, runs apply_patch_list over a list
 * closed by patch_end, then looks at the hackable buffer, the counters in PatchRun and the
 * captured output. Checks read the original while writes go to the hackable buffer, so the two are
 * separate. A record that fails ends its list: earlier writes and counts stay, and later records
 * are not tried.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/output.h"
#include "patch/driver/patch_record.h"
#include "patch/driver/v810.h"
#include "patch/patch_run.h"

namespace talv {
namespace {

// A RAM-form window over two buffers: RAM 0x10000 is byte 0, the window ends at 0x10000 + size.
struct FakeWindow {
    // The original is zeros, so check bytes 0, 0 match without planting. The hackable is filled
    // with 0xEE, which marks the bytes that no record wrote.
    explicit FakeWindow(std::size_t size = 0x20000) : original(size, 0), hackable(size, 0xEE) {}
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0x10000, original.size()}; }
    void plant(std::uint32_t ram, std::uint8_t a, std::uint8_t b) {
        original[ram - 0x10000] = a;
        original[ram - 0x10000 + 1] = b;
    }
    // Copies n bytes out of the hackable buffer. Nothing checks the range, so ram and ram + n must
    // stay inside the window.
    std::vector<std::uint8_t> hack(std::uint32_t ram, std::size_t n) const {
        return {hackable.begin() + (ram - 0x10000), hackable.begin() + (ram - 0x10000 + n)};
    }
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> hackable;
};

// googletest builds a new fixture for each TEST_F, so counters and captured text start fresh
// there, but inside one test they carry over from case to case unless the body resets or takes
// them.
class PatchEngine : public ::testing::Test {
protected:
    OutputCapture output;
    PatchRun run;
};

using Bytes = std::vector<std::uint8_t>;

TEST(V810, EncodingsOfTheWorkedExamples) {
    struct Case { std::uint32_t word; Bytes bytes; };
    // The displacement is the target minus the jump's own address. For the first jr, 0xB224 -
    // 0x1461C = -0x93F8, which is 0x3FF6C08 in 26 bits and 0xABFF6C08 with the opcode. The upper
    // halfword is stored first, each half little-endian: FF AB 08 6C.
    const Case cases[] = {
        {v810_jal(0xB220, 0x10A7E), {0xFF, 0xAF, 0xA2, 0xA7}},
        {v810_jr(0xB224, 0x1461C), {0xFF, 0xAB, 0x08, 0x6C}},
        {v810_jr(0x5000, 0x5000), {0x00, 0xA8, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes out(4);
        put_v810_word(out.data(), c.word);
        EXPECT_EQ(out, c.bytes);
    }
    EXPECT_EQ(v810_jr(0x10002, 0x10000), 0xA8000002u);
    EXPECT_EQ(v810_jal(0x0FFFE, 0x10000), 0xAFFFFFFEu);  // backward keeps its sign in 26 bits
}

TEST_F(PatchEngine, EachKindWritesItsBytesAndCountsOnce) {
    static constexpr std::uint8_t aBlock[] = {0x41, 0x42, 0x43};
    struct Case {
        PatchRecord record;
        Bytes written;
        int texts;
        int instructions;
    };
    // The literals are stored plainly little-endian, 0x12345678 as 78 56 34 12, unlike the jumps,
    // whose upper halfword comes first. A nop pair counts once, because counting goes by record.
    const Case cases[] = {
        {patch_bytes(0x10100, 0x11, 0x22, aBlock, 3), {0x41, 0x42, 0x43}, 1, 0},
        {patch_lit2(0x10100, 0x11, 0x22, 0x080C), {0x0C, 0x08}, 0, 1},
        {patch_lit4(0x10100, 0x11, 0x22, 0x12345678), {0x78, 0x56, 0x34, 0x12}, 0, 1},
        {patch_nop1(0x10100, 0x11, 0x22), {0x00, 0x9A}, 0, 1},
        {patch_nop2(0x10100, 0x11, 0x22), {0x00, 0x9A, 0x00, 0x9A}, 0, 1},
        {patch_jr(0x1461C, 0x11, 0x22, 0xB224), {0xFF, 0xAB, 0x08, 0x6C}, 0, 1},
        {patch_jal(0x10A7E, 0x11, 0x22, 0xB220), {0xFF, 0xAF, 0xA2, 0xA7}, 0, 1},
    };
    for (const Case& c : cases) {
        // run outlives the loop turn, so without this reset the exact counts below would include
        // the earlier cases.
        run = PatchRun{};
        FakeWindow window;
        window.plant(c.record.ram_offset, 0x11, 0x22);
        const PatchRecord list[] = {c.record, patch_end()};
        ASSERT_TRUE(apply_patch_list(run, list, window.ptrs())) << "kind " << c.record.kind();
        EXPECT_EQ(window.hack(c.record.ram_offset, c.written.size()), c.written);
        EXPECT_EQ(window.hack(c.record.ram_offset + static_cast<std::uint32_t>(c.written.size()), 1), Bytes{0xEE});
        EXPECT_EQ(run.nTextStringGroups, c.texts);
        EXPECT_EQ(run.nProcessorInstructions, c.instructions);
        EXPECT_EQ(run.nGraphicsDataGroups, 0);
    }
    EXPECT_EQ(output.text(), "");
}

TEST_F(PatchEngine, MismatchMessagesNameTheOperationAndAddress) {
    static constexpr std::uint8_t aBlock[] = {0x41};
    struct Case { PatchRecord record; const char* message; };
    // Byte strings and both literal sizes report a mismatch as patch_2byte_literal, while the
    // out-of-window message for a byte string says patch_byte_string.
    const Case cases[] = {
        {patch_bytes(0x10A7E, 1, 2, aBlock, 1),
         "patch_2byte_literal - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
        {patch_lit2(0x10A7E, 1, 2, 5),
         "patch_2byte_literal - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
        {patch_lit4(0x10A7E, 1, 2, 5),
         "patch_2byte_literal - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
        {patch_nop1(0x10A7E, 1, 2),
         "patch_nop1_instruction - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
        {patch_nop2(0x10A7E, 1, 2),
         "patch_nop2_instruction - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
        {patch_jr(0x10A7E, 1, 2, 0xB224),
         "patch_jmp_instruction - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
        {patch_jal(0x10A7E, 1, 2, 0xB224),
         "patch_jal_instruction - The patch at 0x00010a7e doesn't match!\nAborting!\n"},
    };
    for (const Case& c : cases) {
        FakeWindow window;
        window.plant(0x10A7E, 1, 3);  // second check byte differs
        const PatchRecord list[] = {c.record, patch_end()};
        EXPECT_FALSE(apply_patch_list(run, list, window.ptrs()));
        EXPECT_EQ(output.take(), c.message);
        EXPECT_EQ(window.hack(0x10A7E, 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    }
    // run is not reset in the loop, so this covers all seven failures.
    EXPECT_EQ(run.nTextStringGroups + run.nProcessorInstructions, 0);
}

TEST_F(PatchEngine, FailingThirdRecordKeepsTheFirstTwoAndSkipsTheRest) {
    FakeWindow window;
    window.plant(0x10100, 0xA, 0xB);
    window.plant(0x10200, 0xA, 0xB);
    window.plant(0x10A7E, 0xA, 0xC);  // mismatch
    // The two records after the failure have matching check bytes, so untouched filler there shows
    // that the list stopped, not that they failed their own checks.
    window.plant(0x10300, 0xA, 0xB);
    window.plant(0x10400, 0xA, 0xB);
    const PatchRecord list[] = {
        patch_lit2(0x10100, 0xA, 0xB, 0x1111), patch_nop2(0x10200, 0xA, 0xB),
        patch_lit2(0x10A7E, 0xA, 0xB, 0x3333), patch_lit2(0x10300, 0xA, 0xB, 0x4444),
        patch_jal(0x10400, 0xA, 0xB, 0xB220),  patch_end(),
    };
    EXPECT_FALSE(apply_patch_list(run, list, window.ptrs()));
    EXPECT_EQ(output.text(), "patch_2byte_literal - The patch at 0x00010a7e doesn't match!\nAborting!\n");
    EXPECT_EQ(window.hack(0x10100, 2), (Bytes{0x11, 0x11}));
    EXPECT_EQ(window.hack(0x10200, 4), (Bytes{0x00, 0x9A, 0x00, 0x9A}));
    EXPECT_EQ(window.hack(0x10A7E, 2), (Bytes{0xEE, 0xEE}));
    EXPECT_EQ(window.hack(0x10300, 2), (Bytes{0xEE, 0xEE}));
    EXPECT_EQ(window.hack(0x10400, 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(run.nProcessorInstructions, 2);
}

TEST_F(PatchEngine, EmptyListAndZeroLengthByteString) {
    FakeWindow window;
    const PatchRecord empty[] = {patch_end()};
    EXPECT_TRUE(apply_patch_list(run, empty, window.ptrs()));
    EXPECT_EQ(run.nTextStringGroups + run.nProcessorInstructions + run.nGraphicsDataGroups, 0);

    window.plant(0x10100, 1, 2);
    // A null data pointer is accepted with length 0: nothing is copied, yet the record counts as
    // one text group.
    const PatchRecord zero[] = {patch_bytes(0x10100, 1, 2, nullptr, 0), patch_end()};
    EXPECT_TRUE(apply_patch_list(run, zero, window.ptrs()));
    EXPECT_EQ(run.nTextStringGroups, 1);
    EXPECT_EQ(window.hack(0x10100, 2), (Bytes{0xEE, 0xEE}));
}

TEST_F(PatchEngine, KindsEightToFifteenFailSilently) {
    FakeWindow window;
    for (std::uint32_t kind = 8; kind <= 15; ++kind) {
        // The engine returns false for these kinds without a message, so the caller learns of it
        // from the result alone.
        const PatchRecord list[] = {{kind, {0, 0}, 0x10100, 0, nullptr, nullptr}, patch_end()};
        EXPECT_FALSE(apply_patch_list(run, list, window.ptrs()));
    }
    EXPECT_EQ(output.text(), "");
}

TEST_F(PatchEngine, LaterRecordOverwritesEarlierAndAReRunRepeats) {
    // The weapon lists' shape: a nop pair over a 4-byte instruction, then a literal over its
    // first half. Both checks read the original, so both pass, and again on a second run.
    FakeWindow window;
    window.plant(0x10100, 0x12, 0x34);
    const PatchRecord list[] = {patch_nop2(0x10100, 0x12, 0x34),
                                patch_lit2(0x10100, 0x12, 0x34, 0xBEEF), patch_end()};
    for (int pass = 1; pass <= 2; ++pass) {
        EXPECT_TRUE(apply_patch_list(run, list, window.ptrs()));
        // The nop pair writes 00 9A 00 9A, then the literal puts EF BE over the first two bytes,
        // so the order of the list decides the result.
        EXPECT_EQ(window.hack(0x10100, 4), (Bytes{0xEF, 0xBE, 0x00, 0x9A}));
        EXPECT_EQ(run.nProcessorInstructions, 2 * pass);
    }
}

// The handler is a plain function with no access to the fixture, so it reports through this
// global. Nothing resets it; another test that reads it would have to clear it first.
bool g_bHandlerCalled = false;
// Uses the check bytes as its own parameters: check[0] is the byte to write and check[1] == 1
// means success. It writes before it returns, so a failing call leaves its byte behind too.
bool counting_handler(PatchRun&, const PatchRecord& record, const WindowPtrs& window) {
    g_bHandlerCalled = true;
    *window.hack(record.ram_offset) = record.check[0];
    return record.check[1] == 1;
}

TEST_F(PatchEngine, HandlerRecordsSkipTheEnginesCheckAndCounting) {
    FakeWindow window;  // original holds 00 00, the handler's check bytes say otherwise
    const PatchRecord ok[] = {patch_handler(0x10100, 0x77, 1, counting_handler), patch_end()};
    EXPECT_TRUE(apply_patch_list(run, ok, window.ptrs()));
    EXPECT_TRUE(g_bHandlerCalled);
    EXPECT_EQ(window.hack(0x10100, 1), Bytes{0x77});
    EXPECT_EQ(run.nTextStringGroups + run.nProcessorInstructions + run.nGraphicsDataGroups, 0);

    window.plant(0x10200, 1, 2);
    // A handler that returns false ends the list just as a failed check does. The literal after it
    // would match, since its bytes are planted.
    const PatchRecord failing[] = {patch_handler(0x10100, 0x77, 0, counting_handler),
                                   patch_lit2(0x10200, 1, 2, 9), patch_end()};
    EXPECT_FALSE(apply_patch_list(run, failing, window.ptrs()));
    EXPECT_EQ(window.hack(0x10200, 2), (Bytes{0xEE, 0xEE}));
}

TEST_F(PatchEngine, RecordsOutsideTheWindowAreRefusedWithoutWriting) {
    FakeWindow window(0x1000);  // RAM 0x10000 .. 0x11000
    // Check bytes 0, 0 match the zeroed original, so the range is the sole reason for refusal.
    // 0x10F00 + 0x101 and 0x10FFF + 2 both end at 0x11001, one past the limit of 0x11000.
    // 0xFFFFFFFF + 2 would wrap to 1 in 32 bits, so such a sum must not decide the matter.
    struct Case { PatchRecord record; const char* message; };
    const Case cases[] = {
        {patch_lit2(0x0FFFF, 0, 0, 1),
         "patch_2byte_literal - The patch at 0x0000ffff lies outside its window!\nAborting!\n"},
        {patch_lit2(0x10FFF, 0, 0, 1),
         "patch_2byte_literal - The patch at 0x00010fff lies outside its window!\nAborting!\n"},
        {patch_jal(0x10FFE, 0, 0, 0xB220),
         "patch_jal_instruction - The patch at 0x00010ffe lies outside its window!\nAborting!\n"},
        {patch_bytes(0x10F00, 0, 0, window.original.data(), 0x101),
         "patch_byte_string - The patch at 0x00010f00 lies outside its window!\nAborting!\n"},
        {patch_lit2(0xFFFFFFFF, 0, 0, 1),
         "patch_2byte_literal - The patch at 0xffffffff lies outside its window!\nAborting!\n"},
    };
    const Bytes before = window.hackable;
    for (const Case& c : cases) {
        const PatchRecord list[] = {c.record, patch_end()};
        EXPECT_FALSE(apply_patch_list(run, list, window.ptrs()));
        EXPECT_EQ(output.take(), c.message);
    }
    EXPECT_EQ(window.hackable, before);

    // The last two bytes of the window are still patchable.
    const PatchRecord edge[] = {patch_lit2(0x10FFE, 0, 0, 0x0102), patch_end()};
    // 0x10FFE + 2 is exactly 0x11000, so a record may end on the limit.
    EXPECT_TRUE(apply_patch_list(run, edge, window.ptrs()));
    EXPECT_EQ(window.hack(0x10FFE, 2), (Bytes{0x02, 0x01}));
}

}  // namespace
}  // namespace talv
