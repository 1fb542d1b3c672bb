// Plain words for why a run stopped, for the final line a user reads.
#pragma once

#include <string>

#include "common/win_error.h"

namespace talv {

// What a step that stopped says: the exit value it ends the run with (0: it did not stop)
// and why, in words that finish the sentence "... stopped: <why>.".
struct StepResult {
    int exit_code = 0;
    std::string why;
    [[nodiscard]] bool stopped() const { return exit_code != 0; }
};

// "Windows error 32: a track is in use by another program"; codes without common words
// are given by number alone.
[[nodiscard]] std::string windows_error_words(WinError code);

// "error 2: a file is missing" on POSIX, "Windows error 2: a file is missing" on Windows, for
// every code a seam call can return; codes without words are given by number alone.
[[nodiscard]] std::string error_words(WinError code);

// The words alone (nullptr for a code that has none).
[[nodiscard]] const char* error_code_words(WinError code);

// Why a program run returned result: a check of its own (-1), or a Windows error.
[[nodiscard]] std::string program_result_words(const char* program, int result);

}  // namespace talv
