/*
 * Turns numeric failure codes into the phrases that end up in a stopped run's last line. One table
 * pairs codes with words; a lookup searches it, and a helper appends the phrase to a text or
 * leaves the text as it is when the code has none. error_words draws on the whole table, while
 * windows_error_words first tests the code against a shorter list, so the same code can have words
 * from one and a bare number from the other. program_result_words builds on the narrower one.
 */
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

// The codes whose words were given before the wider table; windows_error_words keeps to them
// so the lines of its callers stay as they are.
constexpr WinError aFirstCodes[] = {kErrorFileNotFound,     kErrorPathNotFound,
                                    kErrorAccessDenied,     kErrorSharingViolation,
                                    kErrorInvalidParameter, kErrorDiskFull};

// The first row with the code wins, so a second row for it would never be reached. nullptr means
// no words, and callers must test for it.
const char* words_of(WinError code) {
    for (const ErrorWords& entry : aErrorWords) {
        if (entry.code == code) return entry.words;
    }
    return nullptr;
}

std::string with_words(std::string text, WinError code) {
    if (const char* words = words_of(code)) return text + ": " + words;
    return text;
}

}  // namespace

// For kErrorWriteFault, which has a table row but is not in aFirstCodes, this gives the number
// alone, while error_words adds "the disk could not be written".
std::string windows_error_words(WinError code) {
    const std::string text = "Windows error " + std::to_string(code);
    for (WinError first : aFirstCodes) {
        if (first == code) return with_words(text, code);
    }
    return text;
}

const char* error_code_words(WinError code) { return words_of(code); }

std::string error_words(WinError code) {
    return with_words(kErrorCodePrefix + std::to_string(code), code);
}

std::string program_result_words(const char* program, int result) {
    // -1 must be caught before the cast below, which would present it as a system error number.
    if (result == -1) return std::string(program) + " stopped at a check (its message is above)";
    return std::string(program) + " stopped with " +
           windows_error_words(static_cast<WinError>(result));
}

}  // namespace talv
