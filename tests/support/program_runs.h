// talv-patch and talv-mix run in-process from a working folder. Each run makes its own state,
// so a run here is a fresh start with nothing to reset.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mix/driver/command_line.h"
#include "patch/driver/command_line.h"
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
    args.insert(args.begin(), "talv-mix");
    return run_main(mix_main, args);
}

}  // namespace talv::test
