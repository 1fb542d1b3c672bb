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
