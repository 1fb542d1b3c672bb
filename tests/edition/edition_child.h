// talv-edition runs for the tests of the edition built aside: on a stand-in of a test's own,
// in a forked child with an alarm (a run that would hang on a FIFO ends as SIGALRM instead),
// with the test's hooks.
#pragma once

#if !defined(_WIN32)
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edition/command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace talv::test {

struct EditionChildRun {
    bool exited;  // false: ended by a signal (status holds it)
    int status;
    std::string output;
};

inline EditionChildRun run_edition_in_child(const std::filesystem::path& work,
                                            std::vector<std::string> args,
                                            const EditionHooks& hooks = {},
                                            unsigned alarm_seconds = 120) {
    const std::filesystem::path printed = work.parent_path() / "child-output.txt";
    std::error_code ignored;
    std::filesystem::remove(printed, ignored);
    const ChildExit end = in_child([&] {
        ::alarm(alarm_seconds);
        RunResult result{};
        {
            ScopedCurrentDir cwd(work);
            args.insert(args.begin(), "talv-edition");
            result = run_main(
                [&hooks](int argc, const char* const* argv) {
                    return edition_main_hooked(argc, argv, hooks);
                },
                args);
        }
        write_file(printed, result.output);
        return result.exit_code;
    });
    std::string output;
    if (std::filesystem::exists(printed)) {
        const std::vector<std::uint8_t> bytes = read_file(printed);
        output.assign(bytes.begin(), bytes.end());
    }
    return {end.exited, end.status, output};
}

}  // namespace talv::test
#endif
