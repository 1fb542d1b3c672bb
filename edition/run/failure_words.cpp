/*
 * Turns a stopped run's result into words: -1 gets a fixed phrase, other values are worded as
 * Windows errors, and Ctrl-C becomes a StepResult.
 */
#include "edition/run/failure_words.h"

namespace talv {

std::string program_result_words(const char* program, int result) {
    if (result == -1) return std::string(program) + " stopped at a check (its message is above)";
    return std::string(program) + " stopped with " +
           error_words(static_cast<WinError>(result));
}

StepResult cancelled() {
    return {static_cast<int>(kErrorCancelled),
            "Ctrl-C stopped it (" + error_words(kErrorCancelled) + ")"};
}

}  // namespace talv
