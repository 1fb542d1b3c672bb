// Words for every Windows code a seam call can return, named as this build names codes.
#include <gtest/gtest.h>

#include <string>

#include "common/win_error.h"
#include "edition/failure_words.h"

namespace talv {
namespace {

TEST(ErrorWords, EveryCodeASeamCallCanReturnHasWords) {
    // A code that a seam call newly returns has to be added by hand here, as nothing else links
    // the list to those calls.
    const WinError codes[] = {
        kErrorFileNotFound,   kErrorPathNotFound,     kErrorTooManyOpenFiles, kErrorAccessDenied,
        kErrorInvalidHandle,  kErrorNotEnoughMemory,  kErrorWriteFault,       kErrorReadFault,
        kErrorSharingViolation, kErrorLockViolation,  kErrorHandleEof,        kErrorNotSupported,
        kErrorFileExists,     kErrorInvalidParameter, kErrorDiskFull,         kErrorBadExeFormat,
        kErrorFilenameExcedRange, kErrorNoData,       kErrorDirectory,        kErrorInvalidAddress,
        kErrorFileInvalid,    kErrorIoDevice,         kErrorMappedAlignment,  kErrorCancelled,
    };
    for (WinError code : codes) {
        const char* words = error_code_words(code);
        // This must stop the test, because the next line appends the words to a string and a null
        // pointer there would be undefined.
        ASSERT_NE(words, nullptr) << code;
        EXPECT_EQ(error_words(code), kErrorCodePrefix + std::to_string(code) + ": " + words);
    }
    // A code outside the table has no words, and its line ends at the number, without a colon.
    EXPECT_EQ(error_code_words(12345), nullptr);
    EXPECT_EQ(error_words(12345), kErrorCodePrefix + std::string("12345"));
}

TEST(ErrorWords, TheCodePrefixSaysWindowsOnlyOnWindows) {
#if defined(_WIN32)
    EXPECT_EQ(error_words(kErrorFileNotFound), "Windows error 2: a file is missing");
#else
    EXPECT_EQ(error_words(kErrorFileNotFound), "error 2: a file is missing");
#endif
    // Cutting at the colon drops the prefix that differs by platform: "error 8: out of memory" is
    // cut at 7, "Windows error 8: out of memory" at 15.
    EXPECT_EQ(error_words(kErrorNotEnoughMemory).substr(error_words(8).find(':')),
              ": out of memory");
}

// The older call keeps the lines its callers print today, words for its six codes alone.
TEST(ErrorWords, WindowsErrorWordsKeepsItsLines) {
    // Unlike error_words, this call says "Windows error" on every platform.
    EXPECT_EQ(windows_error_words(kErrorDiskFull), "Windows error 112: the disk is full");
    EXPECT_EQ(windows_error_words(kErrorSharingViolation),
              "Windows error 32: a track is in use by another program");
    // Codes 8 and 1117 have words in error_words, but here they must stay bare numbers.
    EXPECT_EQ(windows_error_words(kErrorNotEnoughMemory), "Windows error 8");
    EXPECT_EQ(windows_error_words(kErrorIoDevice), "Windows error 1117");
}

}  // namespace
}  // namespace talv
