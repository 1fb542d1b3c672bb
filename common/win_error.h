// Windows error codes: both builds report failures of system calls as these, so the two
// print the same messages and exit with the same codes.
#pragma once

#include <cstdint>

namespace talv {

using WinError = std::uint32_t;  // 0 is success

inline constexpr WinError kErrorSuccess = 0;
inline constexpr WinError kErrorFileNotFound = 2;
inline constexpr WinError kErrorPathNotFound = 3;
inline constexpr WinError kErrorTooManyOpenFiles = 4;
inline constexpr WinError kErrorAccessDenied = 5;
inline constexpr WinError kErrorInvalidHandle = 6;
inline constexpr WinError kErrorNotEnoughMemory = 8;
inline constexpr WinError kErrorWriteFault = 29;
inline constexpr WinError kErrorReadFault = 30;
inline constexpr WinError kErrorSharingViolation = 32;
inline constexpr WinError kErrorLockViolation = 33;
inline constexpr WinError kErrorHandleEof = 38;
inline constexpr WinError kErrorNotSupported = 50;
inline constexpr WinError kErrorFileExists = 80;  // a name that appeared before a new file took it
inline constexpr WinError kErrorInvalidParameter = 87;
inline constexpr WinError kErrorDiskFull = 112;
inline constexpr WinError kErrorDirNotEmpty = 145;    // a folder that still holds something
inline constexpr WinError kErrorAlreadyExists = 183;  // anything at a folder's new name
inline constexpr WinError kErrorBadExeFormat = 193;  // a program found but not startable
inline constexpr WinError kErrorFilenameExcedRange = 206;
inline constexpr WinError kErrorNoData = 232;  // a write to a pipe whose reader has gone
inline constexpr WinError kErrorDirectory = 267;  // a folder where a file was wanted
inline constexpr WinError kErrorInvalidAddress = 487;
inline constexpr WinError kErrorFileInvalid = 1006;
inline constexpr WinError kErrorIoDevice = 1117;  // a read or write the device failed
inline constexpr WinError kErrorMappedAlignment = 1132;
inline constexpr WinError kErrorCancelled = 1223;  // stopped by the user (Ctrl-C)

// The kit's own codes for the errno values the POSIX backend has no Windows code for: the
// value in the low bits, under bit 29, which Windows leaves to applications' own codes (no
// system call returns one). So such a failure keeps its own code and the system's words.
inline constexpr WinError kErrnoCodeBase = 0x20000000;
inline constexpr int kMaxErrnoInCode = 0xFFFFFF;

[[nodiscard]] constexpr bool is_errno_code(WinError code) {
    return code > kErrnoCodeBase && code <= kErrnoCodeBase + kMaxErrnoInCode;
}
[[nodiscard]] constexpr WinError errno_code(int error) {
    return kErrnoCodeBase + static_cast<WinError>(error);
}
[[nodiscard]] constexpr int errno_in_code(WinError code) {
    return static_cast<int>(code - kErrnoCodeBase);
}

// How this build's own lines name a code: "Windows error 5" where the codes are the system's,
// "error 5" where they stand for errno values.
#if defined(_WIN32)
inline constexpr const char kErrorCodePrefix[] = "Windows error ";
#else
inline constexpr const char kErrorCodePrefix[] = "error ";
#endif

}  // namespace talv
