// A stand-in disc of its own per test, with the helpers the input-check tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/output.h"
#include "edition/check/input_check.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv::test {

// Inputs of a full stand-in folder, counted from the kit's file lists rather than the checker:
// 14 dialogue scripts, 2 weapon lists, the credits, 10 slide shows; the title screen, the zone
// subtitles, 7 name palettes and 7 name character files; the IPL patch. The original track is
// read too, but it is not an input file.
inline constexpr int kFixedInputs = 27 + 16 + 1;
inline constexpr int kMixFilesOfMode[3] = {16, 16, 32};

inline constexpr char kBom[] = "\xEF\xBB\xBF";

struct CheckRun {
    InputCheckResult result;
    std::string output;
};

struct CheckDisc {
    TempDir folder;
    standin::StandinPaths paths = standin::build_standin_disc(folder.path());
    std::uint64_t original_hash = file_hash(paths.original);
    std::uint64_t hackable_hash = file_hash(paths.hackable);

    std::filesystem::path input(const std::string& relative) const { return paths.work / relative; }

    // The check's report as it hands it back; it prints nothing itself.
    CheckRun check(int mix_mode) const {
        ScopedCurrentDir cwd(paths.work);
        OutputCapture capture;
        InputCheckResult result = check_all_inputs(PatchOptions{}, mix_mode);
        EXPECT_EQ(capture.take(), "") << "the check printed beside its report";
        std::string output = result.text;
        return {std::move(result), std::move(output)};
    }
    RunResult patch(std::vector<std::string> args = {}) const {
        return run_in(paths.work, Program::Patch, std::move(args));
    }
    RunResult mix(std::vector<std::string> args = {}) const {
        return run_in(paths.work, Program::Mix, std::move(args));
    }
    bool tracks_unchanged() const {
        return file_hash(paths.original) == original_hash &&
               file_hash(paths.hackable) == hackable_hash;
    }
};

// The summary of a check whose files with errors hold one error each unless errors says more.
inline std::string summary_line(int checked, int with_errors, int errors = -1, int warnings = 0) {
    if (errors < 0) errors = with_errors;
    std::string line = "Checked " + std::to_string(checked) + " input files: " +
                       std::to_string(with_errors) + " with errors";
    if (with_errors > 0) line += " (" + std::to_string(errors) + (errors == 1 ? " error)" : " errors)");
    return line + ", " + std::to_string(warnings) + (warnings == 1 ? " warning.\n" : " warnings.\n");
}

}  // namespace talv::test
