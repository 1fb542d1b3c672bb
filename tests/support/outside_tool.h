// Well-kept outside readers of what the kit writes (cdrdao, cd-info, ...), run where they are
// installed: a test says why it skips when one is not.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace talv::test {

struct ToolRun {
    int exit_code = -1;
    std::string output;  // its standard output and error
};

// Why `tool` cannot be run here; "" when it can.
inline std::string tool_missing(const std::string& tool) {
#if defined(_WIN32)
    return tool + " is run on POSIX systems only";
#else
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        std::error_code error;
        if (end > at &&
            std::filesystem::is_regular_file(std::filesystem::path(dirs.substr(at, end - at)) / tool,
                                             error)) {
            return "";
        }
        at = end + 1;
    }
    return tool + " is not on the PATH";
#endif
}

#if !defined(_WIN32)
// Runs a shell command in folder: the tools take a cue sheet's FILE names from the folder they
// run in.
inline ToolRun run_tool(const std::filesystem::path& folder, const std::string& command) {
    const ScopedCurrentDir in_folder(folder);
    ToolRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
#endif

// xdelta3 can be started here, through the seam as the kit starts it (xdelta3.exe on Windows).
inline bool xdelta3_on_path() {
    const char* const argv[] = {"xdelta3", "-V", nullptr};
    int exit_code = -1;
    return system_platform().run_child_process(argv, exit_code) == kErrorSuccess;
}

inline void expect_lines(const std::string& output, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        EXPECT_NE(output.find(line), std::string::npos) << "no \"" << line << "\" in\n" << output;
    }
}

}  // namespace talv::test
