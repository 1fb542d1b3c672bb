// How the check counts a script's issues: every one of a compile, the same message at several
// places included; what an earlier compile of the same file reported is neither counted nor
// shown again, however many issues it had; a compile that goes elsewhere counts its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "edition/check/check_report.h"
#include "patch/text/script_errors.h"

namespace talv {
namespace {

using test::CheckDisc;
using test::kBom;

constexpr char kFile[] = "text/counted.txt";

// A stand-in compile: one issue at each of `places` (byte offsets of a blank file), each a
// warning "Long at N" or, for `error_at`, the error "Bad at N"; the place is the cursor's.
class IssuePlaces {
public:
    IssuePlaces() : m_bytes(100'000, ' ') {
        m_tokenizer.pScriptName = kFile;
        m_tokenizer.nScriptLine = 1;
        m_tokenizer.pScriptStart = m_bytes.data();
        m_tokenizer.pLineStart = m_bytes.data();
        m_tokenizer.pScriptEnd = m_bytes.data() + m_bytes.size();
    }

    void compile(CheckReport& report, const std::vector<std::size_t>& places,
                 std::size_t error_at = SIZE_MAX) {
        report.run_script(kFile, [this, &places, error_at](ScriptIssueSink& sink) {
            m_tokenizer.pIssueSink = &sink;
            for (const std::size_t place : places) {
                m_tokenizer.pScriptCursor = m_bytes.data() + place;
                const bool error = place == error_at;
                if (prints_issues(m_tokenizer)) {
                    out_printf("%s at %s\n", error ? "Bad" : "Long", std::to_string(place).c_str());
                }
                note_issue(m_tokenizer, error ? ScriptIssue::kError : ScriptIssue::kLongLine);
            }
            m_tokenizer.pIssueSink = nullptr;
            return true;
        });
    }

private:
    std::vector<std::uint8_t> m_bytes;
    ScriptTokenizer m_tokenizer;
};

std::vector<std::size_t> places_up_to(std::size_t count, std::size_t step = 1) {
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < count; ++i) places.push_back(i * step);
    return places;
}

struct Printed {
    InputCheckResult result;
    std::string output;
};

Printed print(const CheckReport& report) {
    const InputCheckResult result = report.summary();
    return {result, result.text};
}

std::string shown_lines(std::size_t from, std::size_t count, const char* what = "Long") {
    std::string lines;
    for (std::size_t i = from; i < from + count; ++i) {
        lines += std::string(what) + " at " + std::to_string(i) + "\n";
    }
    return lines;
}

const std::string kCascade =
    "  hint: an error can bring on the ones after it in its file: fix the first, then check again.\n";

TEST(CheckCounts, ALaterCompileOfTheFileAddsOnlyWhatItReportsBeyondTheEarlierOnes) {
    // Fewer issues than are kept, and more: the later compile repeats them all, then has an
    // error of its own at the end (as a later level row's message count does).
    for (const std::size_t warnings : {std::size_t{5}, kCollectedPerFile + 500}) {
        SCOPED_TRACE(warnings);
        CheckReport report;
        IssuePlaces issues;
        std::vector<std::size_t> places = places_up_to(warnings);
        issues.compile(report, places);
        issues.compile(report, places);  // a second row: nothing new
        places.push_back(warnings);
        issues.compile(report, places, warnings);
        const Printed printed = print(report);
        EXPECT_EQ(printed.result.warnings, static_cast<std::int64_t>(warnings));
        EXPECT_EQ(printed.result.errors, 1);
        EXPECT_EQ(printed.result.files_with_errors, 1);
        const std::string error_entry = "  -> error in text/counted.txt\n";
        if (warnings < kShownPerFile) {
            EXPECT_EQ(printed.output, shown_lines(0, warnings) + "  -> 5 warnings in text/counted.txt\n" +
                                          "Bad at 5\n" + error_entry +
                                          "Checked 1 input file: 1 with errors (1 error), 5 warnings.\n");
        } else {
            const std::string more = std::to_string(warnings - kShownPerFile);
            EXPECT_EQ(printed.output,
                      shown_lines(0, kShownPerFile) + "  ... and " + more +
                          " more in text/counted.txt (the first 20 are shown).\n"
                          "  -> " + std::to_string(warnings) + " warnings in text/counted.txt\n"
                          "  ... and 1 more in text/counted.txt (the first 20 are shown).\n" +
                          error_entry + "Checked 1 input file: 1 with errors (1 error), " +
                          std::to_string(warnings) + " warnings.\n");
        }
    }
}

TEST(CheckCounts, ACompileThatReportsOtherPlacesCountsThemAsItsOwn) {
    CheckReport report;
    IssuePlaces issues;
    issues.compile(report, places_up_to(3));
    // The first place is the earlier compile's; from the second on they differ.
    issues.compile(report, {0, 10, 20});
    const Printed printed = print(report);
    EXPECT_EQ(printed.result.warnings, 5);
    EXPECT_EQ(printed.output, shown_lines(0, 3) + "  -> 3 warnings in text/counted.txt\n" +
                                  "Long at 10\nLong at 20\n  -> 2 warnings in text/counted.txt\n" +
                                  "Checked 1 input file: 0 with errors, 5 warnings.\n");
}

TEST(CheckCounts, TheSameMessageAtThreePlacesOfACompileIsThreeErrors) {
    const CheckDisc disc;
    std::string weapons = kBom + std::string("{Pulse Gun A1} 5 6 7\n");
    for (int i = 1; i < 40; ++i) weapons += "{Gun}\n";
    test::write_file(disc.input("text/weapon-strings-anime.txt"), weapons);
    const test::CheckRun run = disc.check(1);
    const std::string message =
        "Expected a string (weapon description) at line 1 in file \"text/weapon-strings-anime.txt\"!\nAborting!\n";
    EXPECT_EQ(run.output, message + message + message +
                              "  -> 3 errors in text/weapon-strings-anime.txt\n" + kCascade +
                              test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1, 3));
    EXPECT_EQ(run.result.errors, 3);
}

TEST(CheckCounts, AScriptOfSeveralLevelRowsHasItsWarningsCountedOnce) {
    const CheckDisc disc;
    // script_a1.txt is compiled for three level rows; its two long lines are said once.
    const std::string line(33, 'x');
    std::string script = kBom + std::string("{Mira} 0 0 20 1\n{") + line + "} 30\n{" + line + "} 30\n0\n";
    for (int i = 1; i < 7; ++i) script += "{Oda} 1 1 20 0\n{Fine.} 30\n0\n";
    test::write_file(disc.input("text/script_a1.txt"), script);
    const test::CheckRun run = disc.check(1);
    const std::string warning = "Aborting!\n33 long \"" + line + "\"\n";
    EXPECT_EQ(run.output,
              "Message string too long (max 32) at line line 2 in file \"text/script_a1.txt\"!\n" + warning +
                  "Message string too long (max 32) at line line 3 in file \"text/script_a1.txt\"!\n" + warning +
                  "  -> 2 warnings in text/script_a1.txt\n" +
                  test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 0, 0, 2));
}

}  // namespace
}  // namespace talv
