// POSIX backend: errno values as the Windows codes kernel32 gives for the same cases.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "posix_backend.h"

namespace talv::posix {

namespace {

struct ErrnoCode {
    int error;
    WinError code;
};

// clang-format off
constexpr ErrnoCode aErrnoCodes[] = {
    {ENOENT,       kErrorFileNotFound},
    {ENOTDIR,      kErrorPathNotFound},
    {EACCES,       kErrorAccessDenied},
    {EPERM,        kErrorAccessDenied},
    {EROFS,        kErrorAccessDenied},
    {EISDIR,       kErrorAccessDenied},
    {ENOTEMPTY,    kErrorAccessDenied},  // a folder with files in it is where a file would go
    {EMFILE,       kErrorTooManyOpenFiles},
    {ENFILE,       kErrorTooManyOpenFiles},
    {EBADF,        kErrorInvalidHandle},
    {ENOMEM,       kErrorNotEnoughMemory},
    {EIO,          kErrorWriteFault},
    {EWOULDBLOCK,  kErrorSharingViolation},
    {ETXTBSY,      kErrorSharingViolation},
    {ENOSPC,       kErrorDiskFull},
    {EDQUOT,       kErrorDiskFull},
    {EFBIG,        kErrorDiskFull},
    {EINVAL,       kErrorInvalidParameter},
    {ENAMETOOLONG, kErrorFilenameExcedRange},
    {ELOOP,        kErrorPathNotFound},
    {EPIPE,        kErrorNoData},
    {ENXIO,        kErrorAccessDenied},  // a FIFO with no reader, opened for writing
    {EEXIST,       kErrorFileExists},
    {ENOEXEC,      kErrorBadExeFormat},
};
// clang-format on

}  // namespace

WinError code_of(int error) {
    for (const ErrnoCode& entry : aErrnoCodes) {
        if (entry.error == error) return entry.code;
    }
    if (error > 0 && error <= kMaxErrnoInCode) return errno_code(error);
    return kErrorInvalidParameter;  // no errno value at all: no call failed with it
}

// ENOENT is "path not found" when the folder itself is missing, as Windows tells the two apart
// (an empty name counts as a missing folder there too).
WinError open_error(const char* path, int error) {
    if (error != ENOENT) return code_of(error);
    std::string folder(path);
    if (folder.empty()) return kErrorPathNotFound;
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos) return kErrorFileNotFound;
    folder.resize(slash == 0 ? 1 : slash);
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? kErrorFileNotFound
                                                                       : kErrorPathNotFound;
}

WinError close_with(int fd, WinError code) {
    ::close(fd);
    return code;
}

}  // namespace talv::posix

namespace talv {

namespace {

// strerror_r comes in two forms: the XSI one fills the buffer, the GNU one may return words of
// its own instead.
[[maybe_unused]] const char* strerror_words(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerror_words(const char* result, const char*) { return result; }

}  // namespace

std::string errno_words(int error) {
    char buffer[256] = {};
    const char* words = strerror_words(::strerror_r(error, buffer, sizeof buffer), buffer);
    return words != nullptr ? std::string(words) : std::string();
}

}  // namespace talv
