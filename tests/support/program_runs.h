// talv-patch and talv-mix run in-process from a working folder, each as a fresh start: a patch
// run makes its own state; for talv-mix the program's globals (and the video table it rewrites
// in place) are put as at program start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mix/driver/command_line.h"
#include "mix/driver/mix_options.h"
#include "patch/driver/command_line.h"
#include "tests/mix_driver/table_guard.h"
#include "tests/support/test_support.h"

namespace talv::test {

enum class Program { Patch, Mix };

inline RunResult run_in(const std::filesystem::path& work, Program program,
                        std::vector<std::string> args = {}) {
    ScopedCurrentDir cwd(work);
    if (program == Program::Patch) {
        args.insert(args.begin(), "talv-patch");
        return run_main(patch_main, args);
    }
    VideoTableGuard fresh_table;  // the table as the program starts with it, before and after
    reset_mix_globals();
    args.insert(args.begin(), "talv-mix");
    return run_main(mix_main, args);
}

}  // namespace talv::test
