#include <gtest/gtest.h>

#include "common/output.h"

namespace talv {
namespace {

TEST(Output, CaptureCollectsFormattedTextAndNests) {
    OutputCapture outer;
    out_printf("a %d ", 1);
    {
        OutputCapture inner;
        out_printf("0x%08x", 0x10a7eu);
        EXPECT_EQ(inner.text(), "0x00010a7e");
    }
    out_printf("%s", "b");
    EXPECT_EQ(outer.text(), "a 1 b");
}

TEST(Output, AnEndedCaptureHandsBackItsTextAndLetsTheOuterOneHaveTheRest) {
    OutputCapture outer;
    std::string teed;
    OutputTee tee([&teed](std::string_view seen) { teed.append(seen); });
    std::string held;
    {
        OutputCapture inner;
        out_printf("held ");
        held = inner.end();
        out_printf("after ");
        EXPECT_EQ(inner.end(), "");  // a second end takes nothing more
        {
            OutputCapture later;  // opened after the end, gone before the inner one
            out_printf("later ");
        }
    }
    // The inner capture's going did not undo what came after its end.
    out_printf("last");
    EXPECT_EQ(held, "held ");
    EXPECT_EQ(outer.text(), "after last");
    EXPECT_EQ(teed, "after last");  // held text reaches the tee only when printed
}

TEST(Output, WriteKeepsNulBytesThatPercentSWouldCut) {
    const std::string text("a\0b\n", 4);
    std::string teed;
    OutputCapture capture;
    {
        OutputTee tee([&teed](std::string_view seen) { teed.append(seen); });
        out_write(text);
        out_write({});
    }
    EXPECT_EQ(capture.text(), text);
    EXPECT_EQ(teed, text);
}

}  // namespace
}  // namespace talv
