// Several different talv-patch runs one after another in one process: each must print and write
// exactly what the same run does in a fresh process (the built program, started as a child).
// Whatever a run keeps (options, counters, the credits table and its "Processing" flag, the
// slide-show image, the tokenizer, the name picture buffers) must not reach the next one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"


namespace talv {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32) && defined(TALV_PATCH_PROGRAM)

struct RunCase {
    const char* name;
    std::vector<std::string> args;
    const char* credits;   // replaces text/credits.txt for this run; nullptr keeps the stand-in's
    bool ipl_too_large;    // the IPL patch one byte over its room: pass 14 fails, after the credits
};

struct Outcome {
    int exit_code;  // low 8 bits, as a process ends with them
    std::string output;
    std::uint64_t track;
};

class RepeatedPatchRuns : public ::testing::Test {
protected:
    void SetUp() override {
        paths = standin::build_standin_disc(folder.path());
        pristine = folder.path() / "pristine.iso";
        test::replace_file(paths.hackable, pristine);
        credits = test::read_file(paths.work / "text/credits.txt");
        ipl_patch = test::read_file(paths.work / "patches/iplpatch.bin");
    }

    // The inputs and the hackable track as the case starts from.
    void prepare(const RunCase& c) const {
        test::replace_file(pristine, paths.hackable);
        if (c.credits != nullptr) {
            test::write_file(paths.work / "text/credits.txt", std::string("\xEF\xBB\xBF") + c.credits);
        } else {
            test::write_file(paths.work / "text/credits.txt", credits);
        }
        test::write_file(paths.work / "patches/iplpatch.bin",
                         c.ipl_too_large ? std::vector<std::uint8_t>(13569, 0x11) : ipl_patch);
    }

    Outcome in_fresh_process(const RunCase& c) const {
        prepare(c);
        const fs::path printed = folder.path() / "child-stdout.txt";
        const test::ChildExit exit =
            test::run_built_program(TALV_PATCH_PROGRAM, paths.work, c.args, printed);
        EXPECT_TRUE(exit.exited) << c.name << ": ended by signal " << exit.status;
        const std::vector<std::uint8_t> text = test::read_file(printed);
        return {exit.status, std::string(text.begin(), text.end()), test::file_hash(paths.hackable)};
    }

    Outcome in_this_process(const RunCase& c) const {
        prepare(c);
        const test::RunResult result = test::run_in(paths.work, test::Program::Patch, c.args);
        return {result.exit_code & 0xFF, result.output, test::file_hash(paths.hackable)};
    }

    test::TempDir folder;
    standin::StandinPaths paths;
    fs::path pristine;
    std::vector<std::uint8_t> credits;
    std::vector<std::uint8_t> ipl_patch;
};

TEST_F(RepeatedPatchRuns, EachRunGivesWhatAFreshProcessGives) {
    // clang-format off
    const RunCase cases[] = {
        {"options",                    {"-alt1", "-wpn3", "-t1234"},                   nullptr,               false},
        {"default",                    {},                                             nullptr,               false},
        {"ham, IPL patch too large",   {"-ham"},                                       nullptr,               true},
        {"default, two credits lines", {},                                             "{Short}\n{Credits}\n", false},
        {"every flag",                 {"-hrm", "-dbc4", "-unlock", "-armor", "-alt4"}, nullptr,               false},
        {"default again",              {},                                             nullptr,               false},
    };
    // clang-format on
    std::vector<Outcome> fresh;
    for (const RunCase& c : cases) fresh.push_back(in_fresh_process(c));
    // The cases differ from one another, so a run that kept an earlier one's state would show.
    EXPECT_NE(fresh[0].track, fresh[1].track);
    EXPECT_NE(fresh[1].track, fresh[3].track);
    EXPECT_NE(fresh[1].track, fresh[4].track);
    EXPECT_EQ(fresh[2].exit_code, 0xFF);
    EXPECT_EQ(fresh[5].track, fresh[1].track);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome here = in_this_process(cases[i]);
        EXPECT_EQ(here.exit_code, fresh[i].exit_code);
        EXPECT_EQ(here.output, fresh[i].output);
        EXPECT_EQ(here.track, fresh[i].track);
    }
}

#endif

}  // namespace
}  // namespace talv
