// The check's compiles go on after every error in time linear in the file: each hostile shape
// is compiled through the check's sink at a small and a large size, and the time per MB may
// not grow with the size beyond a generous ratio (a quadratic cost grows it by the size ratio,
// 64 or 100). The counts are held against the shape's own figures at every size.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/output.h"
#include "edition/check/check_report.h"
#include "patch/patch_run.h"
#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/level_dialogue.h"
#include "patch/text/weapon_strings.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

// Time per MB, larger size over smaller: for zeros (sizes 100 times apart), and for the
// moderate shapes (64 times apart), whose larger size no longer fits the caches.
constexpr double kMostGrowthOfZeros = 2.0;
constexpr double kMostGrowth = 4.0;
constexpr int kRounds = 3;  // the sizes timed in turn, so a busy moment does not fall on one

enum class Compiler { Dialogue, Weapons, Credits };

const char* path_of(Compiler compiler) {
    switch (compiler) {
    case Compiler::Dialogue: return aLevelScriptLocations[0].script_file;
    case Compiler::Weapons: return kWeaponStringsAnime;
    case Compiler::Credits: return kCreditsFile;
    }
    return nullptr;
}

// One compile of the file as the check compiles it, into buffers of its own.
bool compile(PatchRun& run, Compiler compiler) {
    switch (compiler) {
    case Compiler::Dialogue: {
        const ScriptLocation& row = aLevelScriptLocations[0];
        const std::size_t area = std::size_t{4} * row.message_count + row.space;
        std::vector<std::uint8_t> buffer(area);
        const WindowPtrs window{buffer.data(), buffer.data(), row.table_address, area};
        return compile_script_file(run, {row.section, row.table_address, row.message_count,
                                         row.space, row.script_file, 0},
                                   row.section, window);
    }
    case Compiler::Weapons: {
        std::vector<std::uint8_t> list(kWeaponListSize);
        return read_weapon_str_file(run, kWeaponStringsAnime, list);
    }
    case Compiler::Credits: {
        std::vector<std::uint8_t> block(kCreditsBlockSize);
        return read_credits_text(run, block);
    }
    }
    return false;
}

struct Checked {
    InputCheckResult result;
    std::size_t printed;  // bytes of the report
};

Checked check_once(Compiler compiler) {
    PatchRun run;
    CheckReport report;
    const OutputCapture quiet;  // the report is data; nothing reaches the test's output
    report.run_script(path_of(compiler), [&run, compiler](ScriptIssueSink& sink) {
        run.tokenizer.pIssueSink = &sink;
        const bool passed = compile(run, compiler);
        run.tokenizer.pIssueSink = nullptr;
        return passed;
    });
    const InputCheckResult result = report.summary();
    return {result, result.text.size()};
}

// The best of two timings of one check, each over as many checks as take 20 ms, so a small
// file is timed as surely as a large one.
// On Linux the user CPU time of this thread: what the compile's own loops take, which a busy
// machine's other work does not add to, nor the kernel's zeroing of a 100 MB buffer's fresh
// pages (a cost per MB that grows with the machine's load, not with the input). Windows
// counts a thread's time in ticks too coarse for a short check, so there, as on other systems,
// it is the wall clock.
double thread_seconds() {
#if defined(__linux__)
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
#else
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

double seconds_per_check(Compiler compiler) {
    const auto time = [compiler](int checks) {
        const double start = thread_seconds();
        for (int i = 0; i < checks; ++i) (void)check_once(compiler);
        return thread_seconds() - start;
    };
    int checks = 1;
    while (time(checks) < 0.02 && checks < (1 << 20)) checks *= 2;
    const double best = std::min(time(checks), time(checks));
    return best / checks;
}

struct Shape {
    const char* name;
    Compiler compiler;
    std::string unit;      // repeated to the size (empty: zeros, as a sparse file)
    std::string head;      // before the repeats, the mark included when the shape has it
    std::int64_t errors_per_unit;
    std::int64_t errors_besides;  // errors that do not come with a unit
};

// clang-format off
const Shape aShapes[] = {
    // Zeros: no mark (an error), a NUL is an error each, and no message is found.
    {"DialogueZeros",          Compiler::Dialogue, "",          "",                       1, 2},
    // A header cut short, then blank and comment lines: one error for it, one for the count.
    {"DialogueBlankLines",     Compiler::Dialogue, "\n; c\n",   "\xEF\xBB\xBF{A} 1 2\n",  0, 2},
    // Texts left open, one a line: the first is an error; the others are looked through for
    // the next message, which never comes; then the count.
    {"DialogueOpenTexts",      Compiler::Dialogue, "{x\n",      "\xEF\xBB\xBF",           0, 2},
    {"WeaponOpenBraces",       Compiler::Weapons,  "{\n",       "\xEF\xBB\xBF",           1, 1},
    // The same message three times a line: three errors a line, then the count of records.
    {"WeaponNumbers",          Compiler::Weapons,  "5 6 7\n",   "\xEF\xBB\xBF",           3, 1},
    {"CreditsTabLines",        Compiler::Credits,  "\t\n",      "\xEF\xBB\xBF",           1, 0},
    // One line: every error's column is on it.
    {"CreditsOneLineOfBraces", Compiler::Credits,  "}",         "\xEF\xBB\xBF",           1, 0},
    {"CreditsOneLineOfFF",     Compiler::Credits,  "\xFF",      "\xEF\xBB\xBF",           1, 0},
};
// clang-format on

// Named in test output by its case name, not its bytes.
void PrintTo(const Shape& value, std::ostream* out) { *out << value.name; }

// Writes the shape at about `bytes`; returns its number of units.
std::int64_t write_shape(const Shape& shape, std::uint64_t bytes) {
    const fs::path path = path_of(shape.compiler);
    if (shape.unit.empty()) {
        test::write_file(path, std::string());
        fs::resize_file(path, bytes);
        return static_cast<std::int64_t>(bytes);
    }
    const std::uint64_t units = bytes / shape.unit.size();
    std::string text = shape.head;
    text.reserve(shape.head.size() + units * shape.unit.size());
    for (std::uint64_t i = 0; i < units; ++i) text += shape.unit;
    test::write_file(path, text);
    return static_cast<std::int64_t>(units);
}

class GoOnGrowth : public ::testing::TestWithParam<Shape> {};

TEST_P(GoOnGrowth, TimePerMegabyteStaysFlatAndEveryErrorIsCounted) {
    const Shape& shape = GetParam();
    const test::TempDir folder;
    fs::create_directories(folder.path() / "text");
    const test::ScopedCurrentDir cwd(folder.path());

    // Zeros are checked up to 100 MB; the other shapes, written out, at moderate sizes.
    const std::vector<std::uint64_t> sizes =
        shape.unit.empty() ? std::vector<std::uint64_t>{10'000, 1'000'000, 100'000'000}
                           : std::vector<std::uint64_t>{64'000, 4'000'000};
    std::vector<double> per_mb(sizes.size(), 1e9);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            SCOPED_TRACE(sizes[i]);
            const std::int64_t units = write_shape(shape, sizes[i]);
            if (round == 0) {
                const Checked checked = check_once(shape.compiler);
                EXPECT_EQ(checked.result.errors, units * shape.errors_per_unit + shape.errors_besides);
                EXPECT_EQ(checked.result.files_with_errors, 1);
                // 20 messages shown, each with its hints, whatever the size.
                EXPECT_LT(checked.printed, 16'000u);
            }
            per_mb[i] = std::min(per_mb[i], seconds_per_check(shape.compiler) /
                                                (static_cast<double>(sizes[i]) / 1e6));
        }
    }
    const double most = shape.unit.empty() ? kMostGrowthOfZeros : kMostGrowth;
    for (std::size_t i = 1; i < per_mb.size(); ++i) {
        EXPECT_LE(per_mb[i], most * per_mb[i - 1])
            << "s/MB at " << sizes[i] << " bytes: " << per_mb[i] << ", at " << sizes[i - 1]
            << " bytes: " << per_mb[i - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GoOnGrowth, ::testing::ValuesIn(aShapes),
                         [](const ::testing::TestParamInfo<Shape>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace talv
