#include "failure_words.h"

namespace talv {

namespace {

struct ErrorWords {
    WinError code;
    const char* words;
};

// What the codes a translator meets most mean for this kit's files.
// clang-format off
constexpr ErrorWords aErrorWords[] = {
    {kErrorFileNotFound,     "a file is missing"},
    {kErrorPathNotFound,     "a folder is missing"},
    {kErrorTooManyOpenFiles, "too many open files"},
    {kErrorAccessDenied,     "access denied"},
    {kErrorNotEnoughMemory,  "not enough memory"},
    {kErrorSharingViolation, "a track is in use by another program"},
    {kErrorFileExists,       "another file took the name meanwhile"},
    {kErrorInvalidParameter, "a track is shorter than a window"},
    {kErrorDiskFull,         "the disk is full"},
    {kErrorBadExeFormat,     "not a program this system can start, or a script whose interpreter is missing"},
    {kErrorIoDevice,         "the device failed to read or write"},
    {kErrorCancelled,        "stopped by Ctrl-C"},
};
// clang-format on

}  // namespace

std::string windows_error_words(WinError code) {
    std::string text = "Windows error " + std::to_string(code);
    for (const ErrorWords& entry : aErrorWords) {
        if (entry.code == code) return text + ": " + entry.words;
    }
    return text;
}

std::string program_result_words(const char* program, int result) {
    if (result == -1) return std::string(program) + " stopped at a check (its message is above)";
    return std::string(program) + " stopped with " +
           windows_error_words(static_cast<WinError>(result));
}

}  // namespace talv
