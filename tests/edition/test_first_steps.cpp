// Step 1's CRC is read beside step 2's checks: what a run prints, and the figures, are those of
// the two steps one after the other, wherever step 2 ends; reads that fail stop step 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/view_fault.h"
#include "tests/edition/edition_fixture.h"
#include "tests/support/read_faults.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#endif

namespace talv::test {
namespace {

namespace fs = std::filesystem;

class FirstSteps : public EditionTest {};

std::string line_with(const std::string& text, std::string_view start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) + 1 - at);
}

// Reads that come short give the words and the edition of good ones. A read that fails or ends
// early stops step 1 with its code, in the check as in the build, and the last good edition
// stays: no CRC is taken from anywhere but the reads.
TEST_F(FirstSteps, ReadsThatFailStopStep1WithTheirCode) {
    const RunResult good_check = suite->run_edition({"-check"});
    ASSERT_EQ(good_check.exit_code, 0) << good_check.output;
    ASSERT_NE(line_with(good_check.output, "Original track: "), "") << good_check.output;
    (void)suite->run_edition({});  // later builds replace an edition, as every case's does
    const RunResult good = suite->run_edition({});
    ASSERT_EQ(good.exit_code, 0) << good.output;
    const std::uint64_t good_hash = file_hash(suite->standin.paths.hackable);

    struct Case {
        const char* name;
        ReadFaults::Kind kind;
        std::uint64_t from;
        int code;
        const char* words;
    };
    // clang-format off
    const Case cases[] = {
        {"short reads",            ReadFaults::Kind::Short,     0,        0,    ""},
        {"a read fails at once",   ReadFaults::Kind::Fails,     0,        1117, "1117: the file could not be read or written"},
        {"a read fails midway",    ReadFaults::Kind::Fails,     0x180000, 1117, "1117: the file could not be read or written"},
        {"the file ends early",    ReadFaults::Kind::EndsEarly, 0x100000, 38,   "38: a file ended early"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadFaults faults(c.kind, c.from);
        RunResult check{};
        RunResult built{};
        {
            PlatformOverride use(faults);
            check = suite->run_edition({"-check"});
            built = suite->run_edition({});
        }
        EXPECT_GT(faults.reads(), 0);  // the reads went through the faulty backend
        EXPECT_EQ(check.exit_code, c.code);
        EXPECT_EQ(built.exit_code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(check.output, good_check.output);
            EXPECT_EQ(built.output, good.output);
        } else {
            const std::string stopped =
                "English edition NOT built: step 1 (the original track) stopped: the original "
                "track cannot be read (" + kErrorWord + c.words + ").\n";
            EXPECT_EQ(last_line(check.output), stopped) << check.output;
            EXPECT_EQ(last_line(built.output), stopped) << built.output;
            // Whether step 1 stops at a place it reads or in the CRC's reads, which step 2 runs
            // beside, step 2's words go with it.
            EXPECT_EQ(built.output.find("Step 2"), std::string::npos) << built.output;
        }
        EXPECT_EQ(file_hash(suite->standin.paths.hackable), good_hash);
    }
}

// Step 2's words wait for step 1's line, also when step 2 stops the run.
TEST_F(FirstSteps, AStep2ThatFindsErrorsPrintsAfterStep1sLine) {
    const fs::path script = suite->standin.input("text/script_a1.txt");
    const std::vector<std::uint8_t> kept = read_file(script);
    write_file(script, std::string("this is no script\n"));
    const RunResult run = suite->run_edition({"-check"});
    write_file(script, kept);
    EXPECT_NE(run.exit_code, 0);
    const std::size_t crc_line = run.output.find("Original track: ");
    const std::size_t step2 = run.output.find("\nStep 2: every input file.\n");
    const std::size_t named = run.output.find("script_a1.txt");
    ASSERT_NE(crc_line, std::string::npos) << run.output;
    EXPECT_LT(crc_line, step2) << run.output;
    EXPECT_LT(step2, named) << run.output;
}

#if !defined(_WIN32)
// What a backend's handler does at a fault in a view, at the first MIX file step 2 opens: its
// words, the last words, and the end of the process.
class FaultAtTheFirstMixFile : public DelegatingPlatform {
public:
    WinError open_file(const char* path, Access access, Handle& file) override {
        if (std::string_view(path).ends_with(".mix")) {
            say_view_fault(path, 0x10, kErrorIoDevice);
            // At once, as the handler's _exit; past ThreadSanitizer's check for threads that
            // ended unjoined (step 1's reader), which an end at a fault leaves by design.
            ::syscall(SYS_exit_group, 23);
        }
        return m_inner.open_file(path, access, file);
    }
};

// A fault's handler says only words prepared beforehand: step 1's line and step 2's words, held
// back for order, are not among them. What was printed comes first, the fault's words last.
TEST_F(FirstSteps, AViewFaultInStep2ComesAfterWhatWasPrintedAndEndsTheOutput) {
    const fs::path printed = suite->standin.paths.root / "fault-output.txt";
    const ChildExit end = in_child([&] {
        // Straight to a file: the process ends inside the run, before any capture is read.
        const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        FaultAtTheFirstMixFile faulty;
        PlatformOverride use(faulty);
        ScopedCurrentDir cwd(suite->standin.paths.work);
        const char* const argv[] = {"talv-edition", "-check", nullptr};
        return edition_main(2, argv);
    });
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 23);
    const std::string output = text_of(printed);
    const std::size_t step1_at = output.find("Step 1: the original track.\n");
    const std::string fault_words = "A view of \"subtitles/subs01.mix\" failed at offset "
                                    "0x00000010: the file could not be read or written (" +
                                    kErrorWord + "1117)!\nAborting!\n";
    const std::size_t fault_at = output.find(fault_words);
    ASSERT_NE(step1_at, std::string::npos) << output;
    ASSERT_NE(fault_at, std::string::npos) << output;
    EXPECT_LT(step1_at, fault_at) << output;
    EXPECT_EQ(fault_at + fault_words.size(), output.size()) << output;
    EXPECT_EQ(output.find("Step 2: every input file."), std::string::npos) << output;
}
#endif

}  // namespace
}  // namespace talv::test
