// Words for every code a seam call can return, named as this build names codes.
#include <gtest/gtest.h>

#include <string>

#include "common/error_words.h"
#include "common/win_error.h"

namespace talv {
namespace {

TEST(ErrorWords, EveryCodeASeamCallCanReturnHasWords) {
    const WinError codes[] = {
        kErrorFileNotFound,   kErrorPathNotFound,     kErrorTooManyOpenFiles, kErrorAccessDenied,
        kErrorInvalidHandle,  kErrorNotEnoughMemory,  kErrorWriteFault,       kErrorReadFault,
        kErrorSharingViolation, kErrorLockViolation,  kErrorHandleEof,        kErrorNotSupported,
        kErrorFileExists,     kErrorInvalidParameter, kErrorDiskFull,         kErrorBadExeFormat,
        kErrorFilenameExcedRange, kErrorNoData,       kErrorDirectory,        kErrorInvalidAddress,
        kErrorFileInvalid,    kErrorIoDevice,         kErrorMappedAlignment,  kErrorCancelled,
        kErrorDirNotEmpty,    kErrorAlreadyExists,
    };
    for (WinError code : codes) {
        const char* words = error_code_words(code);
        ASSERT_NE(words, nullptr) << code;
        EXPECT_EQ(error_words(code), kErrorCodePrefix + std::to_string(code) + ": " + words);
    }
    EXPECT_EQ(error_code_words(12345), nullptr);
    EXPECT_EQ(error_words(12345), kErrorCodePrefix + std::string("12345"));
}

TEST(ErrorWords, TheCodePrefixSaysWindowsOnlyOnWindows) {
#if defined(_WIN32)
    EXPECT_EQ(error_words(kErrorFileNotFound), "Windows error 2: a file is missing");
#else
    EXPECT_EQ(error_words(kErrorFileNotFound), "error 2: a file is missing");
#endif
    EXPECT_EQ(error_words(kErrorNotEnoughMemory).substr(error_words(8).find(':')),
              ": out of memory");
}

// The kit's errno range sits under bit 29, past every Windows code the table words.
TEST(ErrorWords, TheErrnoRangeHoldsNoWindowsCode) {
    struct Case {
        WinError code;
        bool in_range;
    };
    // clang-format off
    const Case cases[] = {
        {0,          false},
        {87,         false},
        {1223,       false},
        {0x1FFFFFFF, false},
        {0x20000000, false},  // no errno value is 0
        {0x20000001, true},
        {0x20000013, true},
        {0x20FFFFFF, true},
        {0x21000000, false},
        {0xFFFFFFFF, false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(is_errno_code(c.code), c.in_range) << std::hex << c.code;
    EXPECT_EQ(errno_code(19), 0x20000013u);
    EXPECT_EQ(errno_in_code(0x20000013), 19);
    for (WinError code = 1; code < 0x4000; ++code) {
        if (error_code_words(code) != nullptr) {
            EXPECT_FALSE(is_errno_code(code)) << code;
        }
    }
}

// A code of the errno range keeps the system's words, under "errno N", not a Windows code's.
TEST(ErrorWords, AnErrnoCodeIsWordedByTheSystem) {
    EXPECT_EQ(error_code_words(errno_code(19)), nullptr);
#if defined(__linux__)
    EXPECT_EQ(error_words(errno_code(19)), "errno 19: No such device");
    EXPECT_EQ(error_words(errno_code(75)), "errno 75: Value too large for defined data type");
    EXPECT_EQ(error_words(errno_code(4321)), "errno 4321: Unknown error 4321");
#elif defined(_WIN32)
    // No Windows call gives such a code: it is named by its number alone.
    EXPECT_EQ(error_words(errno_code(19)), "errno 19");
#endif
}

// The view fault's message says the disk is full, or that the file could not be read or
// written, in these words.
TEST(ErrorWords, TheViewFaultsWordsAreInTheTable) {
    ASSERT_NE(error_code_words(kErrorDiskFull), nullptr);
    ASSERT_NE(error_code_words(kErrorIoDevice), nullptr);
    EXPECT_STREQ(error_code_words(kErrorDiskFull), "the disk is full");
    EXPECT_STREQ(error_code_words(kErrorIoDevice), "the file could not be read or written");
}

}  // namespace
}  // namespace talv
