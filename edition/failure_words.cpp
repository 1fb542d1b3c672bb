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
    {kErrorAccessDenied,     "access denied"},
    {kErrorSharingViolation, "a track is in use by another program"},
    {kErrorInvalidParameter, "a track is shorter than a window"},
    {kErrorDiskFull,         "the disk is full"},
};
// clang-format on

}  // namespace

std::string windows_error_words(WinError code) {
#if defined(_WIN32)
    std::string text = "Windows error " + std::to_string(code);
#else
    // The codes are the kit's own there, Windows numbers given to what the system said.
    std::string text = "error " + std::to_string(code);
#endif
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
