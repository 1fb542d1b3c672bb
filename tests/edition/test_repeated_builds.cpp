// Several different talv-edition runs one after another in one process, the way a translator's
// edits and builds follow one another: each must print and write exactly what the same run does
// in a fresh process (the built program, started as a child). talv-edition runs talv-patch and
// talv-mix in its own process, so whatever one of their runs kept would show in the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "edition/command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"


namespace talv {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32) && defined(TALV_EDITION_PROGRAM)

struct BuildCase {
    const char* name;
    std::vector<std::string> args;
    bool planted_error;  // a credits line one character too long, for this run only
};

struct Outcome {
    int exit_code;  // low 8 bits, as a process ends with them
    std::string output;
    std::string log;
    std::uint64_t track;  // 0 when the run left no track
};

class RepeatedBuilds : public ::testing::Test {
protected:
    void SetUp() override {
        paths = standin::build_standin_disc(folder.path());
        credits = test::read_file(paths.work / "text/credits.txt");
    }

    // Every case starts from the same folder: no edition, no log, the inputs as the case wants.
    void prepare(const BuildCase& c) const {
        std::error_code ignored;
        fs::remove(paths.hackable, ignored);
        fs::remove(paths.work / "edition.log", ignored);
        if (c.planted_error) {
            test::write_file(paths.work / "text/credits.txt",
                             "\xEF\xBB\xBF{Credits}\n{" + std::string(41, 'c') + "}\n");
        } else {
            test::write_file(paths.work / "text/credits.txt", credits);
        }
    }

    Outcome outcome(int exit_code, std::string output) const {
        const bool built = fs::exists(paths.hackable);
        const std::vector<std::uint8_t> log = test::read_file(paths.work / "edition.log");
        return {exit_code & 0xFF, std::move(output), std::string(log.begin(), log.end()),
                built ? test::file_hash(paths.hackable) : 0};
    }

    Outcome in_fresh_process(const BuildCase& c) const {
        prepare(c);
        const fs::path printed = folder.path() / "child-stdout.txt";
        const test::ChildExit exit =
            test::run_built_program(TALV_EDITION_PROGRAM, paths.work, c.args, printed);
        EXPECT_TRUE(exit.exited) << c.name << ": ended by signal " << exit.status;
        const std::vector<std::uint8_t> text = test::read_file(printed);
        return outcome(exit.status, std::string(text.begin(), text.end()));
    }

    Outcome in_this_process(const BuildCase& c) const {
        prepare(c);
        test::ScopedCurrentDir cwd(paths.work);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "talv-edition");
        test::RunResult result = test::run_main(edition_main, args);
        return outcome(result.exit_code, std::move(result.output));
    }

    test::TempDir folder;
    standin::StandinPaths paths;
    std::vector<std::uint8_t> credits;
};

TEST_F(RepeatedBuilds, EachBuildGivesWhatAFreshProcessGives) {
    // clang-format off
    const BuildCase cases[] = {
        {"-m0 -alt1",                  {"-m0", "-alt1"},                  false},
        {"default",                    {},                                false},
        {"-check, an error planted",   {"-check"},                        true},
        {"default again",              {},                                false},
        {"-m2 -ham -wpn3 -t1234",      {"-m2", "-ham", "-wpn3", "-t1234"}, false},
        {"a build that stops at step 2", {"-alt2"},                       true},
        {"default once more",          {},                                false},
    };
    // clang-format on
    std::vector<Outcome> fresh;
    for (const BuildCase& c : cases) fresh.push_back(in_fresh_process(c));
    // The cases differ from one another, so a run that kept an earlier one's state would show.
    EXPECT_NE(fresh[0].track, fresh[1].track);
    EXPECT_NE(fresh[4].track, fresh[1].track);
    EXPECT_EQ(fresh[2].exit_code, 0xFF);
    EXPECT_EQ(fresh[2].track, 0u);
    EXPECT_EQ(fresh[5].track, 0u);
    EXPECT_EQ(fresh[3].track, fresh[1].track);
    EXPECT_EQ(fresh[6].track, fresh[1].track);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome here = in_this_process(cases[i]);
        EXPECT_EQ(here.exit_code, fresh[i].exit_code);
        EXPECT_EQ(here.output, fresh[i].output);
        EXPECT_EQ(here.log, fresh[i].log);
        EXPECT_EQ(here.track, fresh[i].track);
    }
}

#endif

}  // namespace
}  // namespace talv
