// The console hold for a double-clicked run, the tee that feeds edition.log, and a stale log
// that a run cannot replace.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "edition/command_line.h"
#include "tests/edition_check/check_fixture.h"

#if !defined(_WIN32)
#include <sys/mount.h>
#include <unistd.h>
#endif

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

// Keeps the stale "edition.log" of work from being replaced while it lives. POSIX: the work folder
// read-only (for root, whom modes do not stop, a read-only bind mount of it). Windows: the log
// read-only, which DeleteFile refuses; a read-only folder stops no deletion there, and Wine
// does not even keep that attribute on a folder.
class StaleLogKept {
public:
    explicit StaleLogKept(const std::filesystem::path& work) : m_work(work) {
#if defined(_WIN32)
        std::filesystem::permissions(work / "edition.log", std::filesystem::perms::owner_read);
        m_ready = true;
#else
        if (::geteuid() == 0) {
            m_mounted = ::mount(work.c_str(), work.c_str(), nullptr, MS_BIND, nullptr) == 0;
            m_ready = m_mounted && ::mount(nullptr, work.c_str(), nullptr,
                                           MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        } else {
            std::filesystem::permissions(work, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
            m_ready = true;
        }
#endif
    }
    ~StaleLogKept() {
#if defined(_WIN32)
        std::filesystem::permissions(m_work / "edition.log", std::filesystem::perms::owner_all);
#else
        if (m_mounted) (void)::umount2(m_work.c_str(), MNT_DETACH);
        if (::geteuid() != 0) std::filesystem::permissions(m_work, std::filesystem::perms::owner_all);
#endif
    }
    StaleLogKept(const StaleLogKept&) = delete;
    StaleLogKept& operator=(const StaleLogKept&) = delete;
    bool ready() const { return m_ready; }

private:
    std::filesystem::path m_work;
    bool m_ready = false;
    bool m_mounted = false;
};

struct StaleLogCase {
    const char* name;
    bool input_missing;  // the credits are gone, so step 2 stops the run
    int exit_code;
    const char* verdict;  // how the run's own final line starts
};

void PrintTo(const StaleLogCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const StaleLogCase aStaleLogCases[] = {
    {"Built",    false, 5,  "English edition built: "},      // the log's code: access denied
    {"NotBuilt", true,  -1, "English edition NOT built: step 2 "},
};
// clang-format on

class StaleLog : public ::testing::TestWithParam<StaleLogCase> {};

// The run goes on without its log, and at its end says that the log there is an earlier run's,
// which would tell a user the edition was built; the exit code is not 0.
TEST_P(StaleLog, IsSaidToBeAnEarlierRunsAndTheRunEndsNonZero) {
    const StaleLogCase& c = GetParam();
    CheckDisc disc;
    const std::filesystem::path log = disc.paths.work / "edition.log";
    const std::string stale = "English edition built: an earlier run's words.\n";
    write_file(log, stale);
    if (c.input_missing) std::filesystem::remove(disc.input("text/credits.txt"));
    RunResult run{};
    {
        const StaleLogKept kept(disc.paths.work);
        if (!kept.ready()) GTEST_SKIP() << "the work folder cannot be made read-only here";
        ScopedCurrentDir cwd(disc.paths.work);
        run = run_main(edition_main, {"talv-edition"});
    }
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
#if defined(_WIN32)
    const std::string why = "read-only: make it writable or delete it";  // the stale log is
#else
    const std::string why = kErrorWord + "5: access denied";  // its folder is
#endif
    EXPECT_EQ(run.output.rfind("Talvoren English Edition v1.1.0\n\n"
                               "Note: \"edition.log\" cannot be written (" + why +
                                   "); the run goes on without it.\n\nStep 1: ",
                               0),
              0u)
        << run.output;
    const std::string end = "\n\nThe log \"edition.log\" could not be made (" + why +
                            "): the \"edition.log\" there is from an earlier run and does not "
                            "tell of this one, so read this console instead.\n";
    ASSERT_GT(run.output.size(), end.size());
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end) << run.output;
    // The run's own final line comes just before.
    const std::string before = run.output.substr(0, run.output.size() - end.size());
    EXPECT_EQ(before.substr(before.rfind('\n') + 1).rfind(c.verdict, 0), 0u) << run.output;
    const std::vector<std::uint8_t> kept = read_file(log);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), stale);
}

INSTANTIATE_TEST_SUITE_P(Runs, StaleLog, ::testing::ValuesIn(aStaleLogCases),
                         [](const ::testing::TestParamInfo<StaleLogCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace talv::test
