// POSIX backend: folders made, listed, renamed and removed, with the codes kernel32 gives for
// the same cases. A name is judged by lstat: a link is never followed, whatever it leads to.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "posix_backend.h"

namespace talv::posix {

namespace {

// The user's protection on a folder is as on a file: no write permission bit, for root too
// (whom the system itself would let through).
[[nodiscard]] NameInfo info_of(mode_t mode) {
    if (S_ISLNK(mode)) return {NameKind::Link, false};
    if (S_ISDIR(mode)) return {NameKind::Folder, (mode & 0222) == 0};
    if (S_ISREG(mode)) return {NameKind::File, read_only_mode(mode)};
    return {NameKind::Other, false};
}

// Success when path is a folder itself (not a link to one); info is what lstat found.
[[nodiscard]] WinError folder_itself(const char* path, NameInfo& info) {
    struct stat status;
    if (::lstat(path, &status) != 0) return open_error(path, errno);
    info = info_of(status.st_mode);
    return info.kind == NameKind::Folder ? kErrorSuccess : kErrorAccessDenied;
}

// A name that was a folder a moment ago and is something else now is refused as one.
[[nodiscard]] WinError folder_error(const char* path, int error) {
    return error == ENOTDIR || error == ELOOP ? kErrorAccessDenied : open_error(path, error);
}

// The entries of an open folder, with what each is; a name gone meanwhile is left out.
[[nodiscard]] WinError read_entries(DIR* folder, std::vector<FolderEntry>& entries) {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) return errno == 0 ? kErrorSuccess : code_of(errno);
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct stat status;
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return code_of(errno);
        }
        entries.push_back({entry->d_name, info_of(status.st_mode)});
    }
}

// rename(2) would replace an empty folder at `to`: where the system offers it, the kernel
// refuses any name there in the same step; elsewhere it was asked just before.
[[nodiscard]] int rename_no_replace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;  // a file system without the flag
#endif
    return ::rename(from, to);
}

}  // namespace

WinError PosixPlatform::name_info(const char* path, NameInfo& info) {
    info = {};
    struct stat status;
    if (::lstat(path, &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kErrorSuccess : open_error(path, errno);
    }
    info = info_of(status.st_mode);
    return kErrorSuccess;
}

WinError PosixPlatform::create_folder(const char* path) {
    if (::mkdir(path, 0777) == 0) return kErrorSuccess;
    // ENOENT from mkdir is the folder it would be in (a link that leads nowhere is EEXIST).
    if (errno == EEXIST) return kErrorAlreadyExists;
    if (errno == ENOENT) return kErrorPathNotFound;
    return code_of(errno);
}

WinError PosixPlatform::remove_folder(const char* path) {
    NameInfo info;
    if (const WinError code = folder_itself(path, info)) return code;
    if (info.read_only) return kErrorAccessDenied;
    if (::rmdir(path) == 0) return kErrorSuccess;
    if (errno == ENOTEMPTY || errno == EEXIST) return kErrorDirNotEmpty;
    return folder_error(path, errno);
}

WinError PosixPlatform::folder_entries(const char* path, std::vector<FolderEntry>& entries) {
    entries.clear();
    NameInfo info;
    if (const WinError code = folder_itself(path, info)) return code;
    // O_NOFOLLOW: a folder swapped for a link since is refused, not listed through it.
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return folder_error(path, errno);
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) return close_with(fd, code_of(errno));
    const WinError code = read_entries(folder, entries);
    ::closedir(folder);  // closes fd too
    if (code != kErrorSuccess) {
        entries.clear();
        return code;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return kErrorSuccess;
}

WinError PosixPlatform::move_folder(const char* from, const char* to) {
    NameInfo info;
    if (const WinError code = folder_itself(from, info)) return code;
    struct stat status;
    if (::lstat(to, &status) == 0) return kErrorAlreadyExists;
    if (rename_no_replace(from, to) == 0) return kErrorSuccess;
    const int error = errno;
    if (error == EEXIST || error == ENOTEMPTY) return kErrorAlreadyExists;
    // With `from` still the folder it was, what is missing is the folder of `to`.
    if ((error == ENOENT || error == ENOTDIR) && ::lstat(from, &status) == 0 &&
        S_ISDIR(status.st_mode)) {
        return kErrorPathNotFound;
    }
    return folder_error(from, error);
}

}  // namespace talv::posix
