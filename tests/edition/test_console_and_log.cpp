// The console hold for a double-clicked run, and the tee that feeds edition.log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/output.h"
#include "common/platform.h"
#include "edition/command_line.h"

namespace talv::test {
namespace {

// Checks when a run holds its console open and where printed text goes. ConsoleAlone overrides one
// platform answer, so the hold test can play both cases without a real console. The tee test
// prints before, inside and after nested tees, then compares the capture with both logs.
class ConsoleAlone : public DelegatingPlatform {
public:
    explicit ConsoleAlone(bool alone) : m_alone(alone) {}
    bool sole_console_process() override { return m_alone; }

private:
    bool m_alone;
};

TEST(SoleConsole, WaitsForEnterOnlyWhenTheProgramIsAloneOnItsConsole) {
    for (const bool alone : {false, true}) {
        std::FILE* in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        std::fputs("\nleft\n", in);
        std::rewind(in);
        ConsoleAlone console(alone);
        PlatformOverride use(console);
        OutputCapture capture;
        hold_sole_console(in);
        EXPECT_EQ(capture.text(), alone ? "Press Enter to close this window.\n" : "");
        // The input starts with a newline, so taking one line moves the position from 0 to 1 and
        // leaves "left" unread.
        EXPECT_EQ(std::ftell(in), alone ? 1 : 0);  // one Enter taken, or nothing
        std::fclose(in);
    }
}

TEST(SoleConsole, ATerminalIsNeverHeld) {
#if defined(_WIN32)
    GTEST_SKIP() << "a Windows test runner may own its console";
#else
    EXPECT_FALSE(system_platform().sole_console_process());
#endif
}

TEST(OutputTee, CopiesEveryPrintedPieceBesidesTheCaptureAndNests) {
    std::string outer_log, inner_log;
    OutputCapture capture;
    {
        OutputTee outer([&](std::string_view text) { outer_log.append(text); });
        out_printf("a %d|", 1);
        {
            // While inner lives, outer receives nothing: it ends as "a 1|b", without the
            // hexadecimal piece that the capture still gets.
            OutputTee inner([&](std::string_view text) { inner_log.append(text); });
            out_printf("0x%08x|", 0x10a7eu);
        }
        out_printf("%s", "b");
    }
    out_printf("after");
    EXPECT_EQ(capture.text(), "a 1|0x00010a7e|bafter");
    EXPECT_EQ(outer_log, "a 1|b");
    EXPECT_EQ(inner_log, "0x00010a7e|");
}

}  // namespace
}  // namespace talv::test
