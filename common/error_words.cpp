#include "error_words.h"

#include "platform.h"

namespace talv {

namespace {

struct ErrorWords {
    WinError code;
    const char* words;
};

// What the codes a translator meets most mean for this kit's files.
// clang-format off
constexpr ErrorWords aErrorWords[] = {
    {kErrorFileNotFound,       "a file is missing"},
    {kErrorPathNotFound,       "a folder is missing"},
    {kErrorTooManyOpenFiles,   "too many files are open"},
    {kErrorAccessDenied,       "access denied"},
    {kErrorInvalidHandle,      "a file was used after it was closed"},
    {kErrorNotEnoughMemory,    "out of memory"},
    {kErrorWriteFault,         "the disk could not be written"},
    {kErrorReadFault,          "the disk could not be read"},
    {kErrorSharingViolation,   "a track is in use by another program"},
    {kErrorLockViolation,      "a part of a file is locked by another program"},
    {kErrorHandleEof,          "a file ended early"},
    {kErrorNotSupported,       "the system does not support this"},
    {kErrorFileExists,         "a file appeared under the name being created"},
    {kErrorInvalidParameter,   "a track is shorter than a window"},
    {kErrorDiskFull,           "the disk is full"},
    {kErrorDirNotEmpty,        "a folder still holds files"},
    {kErrorAlreadyExists,      "something is already at the name"},
    {kErrorBadExeFormat,       "the program is not one this system can start"},
    {kErrorFilenameExcedRange, "a name is too long"},
    {kErrorNoData,             "the program reading the output went away"},
    {kErrorDirectory,          "a folder is where a file should be"},
    {kErrorInvalidAddress,     "a view was used after it was unmapped"},
    {kErrorFileInvalid,        "a file is empty"},
    {kErrorIoDevice,           "the file could not be read or written"},
    {kErrorMappedAlignment,    "a view was not aligned"},
    {kErrorCancelled,          "stopped by the user"},
};
// clang-format on

}  // namespace

const char* error_code_words(WinError code) {
    for (const ErrorWords& entry : aErrorWords) {
        if (entry.code == code) return entry.words;
    }
    return nullptr;
}

std::string error_words(WinError code) {
    if (is_errno_code(code)) {
        const int error = errno_in_code(code);
        const std::string words = errno_words(error);
        const std::string text = "errno " + std::to_string(error);
        return words.empty() ? text : text + ": " + words;
    }
    std::string text = kErrorCodePrefix + std::to_string(code);
    if (const char* words = error_code_words(code)) return text + ": " + words;
    return text;
}

}  // namespace talv
