// The places the font code check compares, against row 0's code as worked out by hand:
// PrintSpeech at 0x14224, the font call at 0x14A08 reaching 0x2DEC4 (displacement 0x194BC),
// the pair loading 0x000F0000 + sext(0xB784).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/output.h"
#include "patch/text/level_dialogue.h"
#include "tests/patch_text/level_dialogue_fixture.h"

namespace talv {
namespace {

using test::Bytes;

Bytes expected_of(const PlaceCheck& check) {
    return {check.expected_bytes().begin(), check.expected_bytes().end()};
}
Bytes mask_of(const PlaceCheck& check) {
    return {check.mask_bytes().begin(), check.mask_bytes().end()};
}

TEST(FontCodePlaces, RowZerosBytesAsWorkedOut) {
    const auto id = font_code_id_checks(0x14224);
    EXPECT_EQ(id[0].at, 0x14224u);
    EXPECT_EQ(expected_of(id[0]), (Bytes{0x63, 0xA4, 0xD0, 0xFF}));
    EXPECT_EQ(id[1].at, 0x14224u + 0x814);
    EXPECT_EQ(expected_of(id[1]), (Bytes{0x1F, 0x18}));

    const auto parameter = font_parameter_checks(0x14224, aLevel12x12FontCode[0]);
    EXPECT_EQ(parameter[0].at, 0x14A08u);
    EXPECT_EQ(expected_of(parameter[0]), (Bytes{0x01, 0xAC, 0xBC, 0x94}));  // jal +0x194BC
    EXPECT_EQ(mask_of(parameter[0]), (Bytes{0xFF, 0x03, 0xFF, 0xFF}));
    EXPECT_EQ(parameter[1].at, 0x14224u + 0x7CC);
    EXPECT_EQ(expected_of(parameter[1]), (Bytes{0x0F, 0x00}));  // high immediate 0x000F
    EXPECT_EQ(parameter[2].at, 0x14224u + 0x7D0);
    EXPECT_EQ(expected_of(parameter[2]), (Bytes{0x84, 0xB7}));  // low immediate 0xB784
    for (const PlaceCheck& check : {id[0], id[1], parameter[1], parameter[2]}) {
        EXPECT_EQ(mask_of(check), Bytes(check.count, 0xFF));
    }
}

// The call is told by where it lands: a jr there passes as the jal does, a call one
// halfword off does not.
TEST(FontCodePlaces, TheFontCallCountsByItsTargetOnly) {
    const Level12x12FontCode& row = aLevel12x12FontCode[0];
    const std::uint32_t call = row.print_speech + 0x7E4;
    struct Case {
        std::uint32_t word;
        bool passes;
    };
    const Case cases[] = {
        {v810_jal(row.font_call, call), true},
        {v810_jr(row.font_call, call), true},
        {v810_jal(row.font_call + 2, call), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        OutputCapture output;
        test::FakeSection s;
        test::plant_font_code(s, row);
        put_v810_word(s.original.data() + call, c.word);
        EXPECT_EQ(check_12x12_font_code(s.ptrs(), row.print_speech, row), c.passes);
    }
}

}  // namespace
}  // namespace talv
