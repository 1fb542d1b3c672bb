// Plain words for why a run stopped, for the final line a user reads.
#pragma once

#include <string>

#include "common/error_words.h"
#include "common/win_error.h"

namespace talv {

// What a step that stopped says: the exit value it ends the run with (0: it did not stop)
// and why, in words that finish the sentence "... stopped: <why>.".
struct StepResult {
    int exit_code = 0;
    std::string why;
    // The step said its own end (the run's last words are its own): no "stopped" line follows.
    bool told = false;
    [[nodiscard]] bool stopped() const { return exit_code != 0; }
};

// Ctrl-C under the run's catcher ends nothing at once: the run looks between its steps and in
// its long reads and copies, and stops there with this.
[[nodiscard]] StepResult cancelled();

// Why a program run returned result: a check of its own (-1), or a Windows error.
[[nodiscard]] std::string program_result_words(const char* program, int result);

}  // namespace talv
