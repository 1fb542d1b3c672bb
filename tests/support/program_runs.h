// talv-patch and talv-mix run in-process from a working folder, each as a fresh start: the
// patch program's globals as at program start (talv-mix keeps its state in its run).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mix/driver/command_line.h"
#include "patch/driver/command_line.h"
#include "patch/driver/options.h"
#include "tests/support/test_support.h"

namespace talv::test {

enum class Program { Patch, Mix };

inline RunResult run_in(const std::filesystem::path& work, Program program,
                        std::vector<std::string> args = {}) {
    ScopedCurrentDir cwd(work);
    if (program == Program::Patch) {
        reset_patch_globals();
        args.insert(args.begin(), "talv-patch");
        return run_main(patch_main, args);
    }
    args.insert(args.begin(), "talv-mix");
    return run_main(mix_main, args);
}

}  // namespace talv::test
