// What the files of the POSIX backend share (included by them alone): the backend class, whose
// calls are defined by job, and the helpers they lend each other.
//   posix_errors.cpp   errno to Windows codes
//   posix_handles.cpp  the handle table, share mode 0, files, mappings and views, the
//                      read-only rule, the current folder
//   posix_copy.cpp     copy_to_new_file and its extent-by-extent engine
//   posix_folders.cpp  folders made, listed, renamed and removed
//   posix_space.cpp    disk space given up front, the huge-page hint
//   posix_process.cpp  child processes and the standard streams
//   posix_faults.cpp   a SIGBUS in a view of the backend as an error with words and a code
// Views and files are noted in fault_registry.h's tables too, where the fault handler finds
// them.
//
// It behaves as the Win32 backend does under Wine: share mode 0 is an exclusive non-blocking
// lock held while the file is open (and while a mapping of it is), and within this process the
// held files are known by device and inode, so a second open through any name or link fails as
// it does on Windows; a file with no write bit is kept as a read-only one is there, for root
// too; only regular files open; a read-write mapping with a larger maximum size
// grows the file, a view past the mapping's end fails up front, and errors come back as the
// Windows codes kernel32 gives for the same cases (tests/common/test_platform.cpp holds both
// builds to one table).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include "platform.h"

namespace talv::posix {

// --- posix_errors.cpp

// The Windows code for an errno value; for one without such a code, the value's own code of the
// errno range (errno_code).
[[nodiscard]] WinError code_of(int error);

// code_of for a failed open of path: ENOENT tells a missing file from a missing folder.
[[nodiscard]] WinError open_error(const char* path, int error);

// Closes fd and returns code: the way out of a half-made open.
[[nodiscard]] WinError close_with(int fd, WinError code);

// Anything but a regular file is refused with the code Windows gives for a folder, one code
// for every such type (a FIFO, a device, a socket), so no open ever waits on a writer.
inline constexpr WinError kErrorNotRegularFile = kErrorAccessDenied;

// --- posix_handles.cpp

// Opens without waiting (a FIFO or a device would block here) and only a regular file.
[[nodiscard]] WinError open_regular(const char* path, int flags, int& fd);

// Writes every byte; offset -1 writes at the file's position, any other at that offset.
[[nodiscard]] WinError write_all(int fd, std::span<const std::uint8_t> bytes, off_t offset);

// A regular file with no write permission bit: what Windows keeps as FILE_ATTRIBUTE_READONLY.
// The mode decides, not access(2), which lets root write anything.
[[nodiscard]] bool read_only_mode(mode_t mode);

// The name itself (lstat: a symbolic link is never one) or, with follow, the file it leads to
// (stat) is read-only by read_only_mode; false for a name that leads nowhere.
[[nodiscard]] bool is_read_only(const char* path, bool follow);

// --- posix_space.cpp

// Gives the range disk blocks now, so a full disk fails here, not as a fault at a store into a
// view later.
[[nodiscard]] WinError allocate(int fd, std::uint64_t offset, std::uint64_t length);

// --- the backend

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

struct FileEntry {
    int fd;
    Access access;
    FileId id;
    bool readable = true;  // false for a file made by create_file, as GENERIC_WRITE alone
    std::string path;      // as it was opened: a failed view names it
    int fault_slot = -1;   // in fault_registry.h's table of files
};

struct MappingEntry {
    int fd;  // a duplicate: like a section object, the mapping keeps the file (and its lock)
    Access access;
    std::uint64_t size;
    FileId id;
    std::string path;
};

struct ViewEntry {
    std::size_t length;  // munmap needs it
    std::uint64_t offset;
    int fault_slot;  // in fault_registry.h's table of views, with the path the fault names
    int fd = -1;  // a read-write view's own duplicate of its file, for store_to_view; else -1
    FileId id{};
    // A read-write view's pages (by allocation granularity, from its start) that read as
    // zeros, one bit each: set where the file held no data when the view was made, cleared
    // before anything is stored there through the backend. Atomic: judges of the merging
    // threads ask while another thread stores.
    std::unique_ptr<std::atomic<std::uint64_t>[]> zero_pages;
};

// --- posix_faults.cpp

// Installs the SIGBUS and SIGSEGV handler once, for the one backend of the process.
void catch_view_faults();

class PosixPlatform final : public Platform {
public:
    // posix_handles.cpp
    [[nodiscard]] std::uint32_t allocation_granularity() override;
    [[nodiscard]] WinError open_file(const char* path, Access access, Handle& file) override;
    [[nodiscard]] WinError create_file(const char* path, Handle& file) override;
    [[nodiscard]] WinError hold_file(const char* path, Handle& file) override;
    [[nodiscard]] WinError same_file(const char* path, Handle file, bool& same) override;
    [[nodiscard]] WinError read_file(Handle file, std::span<std::uint8_t> bytes,
                                     std::size_t& read) override;
    // Safe beside every other call on other threads: the file table is locked while it changes.
    [[nodiscard]] WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                                   std::size_t& read) override;
    [[nodiscard]] WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] WinError delete_file(const char* path) override;
    [[nodiscard]] WinError read_only(const char* path, bool& read_only) override;
    [[nodiscard]] WinError move_file(const char* from, const char* to) override;
    [[nodiscard]] WinError rename_held(Handle file, const char* to) override;
    [[nodiscard]] WinError delete_held(Handle file) override;
    [[nodiscard]] WinError get_file_size(Handle file, std::uint64_t& size) override;
    [[nodiscard]] WinError file_stamp(Handle file, FileStamp& stamp) override;
    [[nodiscard]] WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                                          Handle& mapping) override;
    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override;
    void advise_scattered_reads(std::uint8_t* view, std::size_t length) override;
    void store_to_view(std::uint8_t* view, std::size_t at,
                       std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] bool view_reads_as_zeros(const std::uint8_t* view, std::size_t at,
                                           std::size_t length) override;
    [[nodiscard]] WinError flush_view(std::uint8_t* view) override;
    [[nodiscard]] WinError unmap_view(std::uint8_t* view) override;
    [[nodiscard]] WinError close_handle(Handle handle) override;

    // posix_copy.cpp
    using Platform::copy_to_new_file;
    [[nodiscard]] WinError copy_to_new_file(Handle from, const char* to, FileRange skipped,
                                            Handle* kept) override;

    // posix_folders.cpp
    [[nodiscard]] WinError name_info(const char* path, NameInfo& info) override;
    [[nodiscard]] WinError create_folder(const char* path) override;
    [[nodiscard]] WinError remove_folder(const char* path) override;
    [[nodiscard]] WinError folder_entries(const char* path,
                                          std::vector<FolderEntry>& entries) override;
    [[nodiscard]] WinError move_folder(const char* from, const char* to) override;

    // posix_space.cpp
    [[nodiscard]] WinError free_space(const char* path, std::uint64_t& bytes) override;

    // posix_process.cpp
    [[nodiscard]] bool sole_console_process() override;
    using Platform::run_child_process;
    [[nodiscard]] WinError run_child_process(const char* const* argv, const ChildWait& wait,
                                             int& exit_code) override;
    [[nodiscard]] WinError program_on_path(const char* name) override;

private:
    // The checks and the removal before create_file's exclusive create; fd is the new file's,
    // locked, opened with `access` (O_WRONLY or O_RDWR).
    [[nodiscard]] WinError create_new(const char* path, int& fd, int access = O_WRONLY) const;

    // copy_to_new_file's copy of the source's bytes into the new file.
    [[nodiscard]] static WinError copy_into(int source, int target, const struct stat& source_info,
                                            FileRange skipped);

    // A name that another file may not be renamed over: one held anywhere.
    [[nodiscard]] WinError replace_refused(const char* to) const;

    // The entry of a file made to be kept, as open_file would have made it.
    [[nodiscard]] Handle keep_new(int fd, const char* path);

    // Whether the file's name still leads to it.
    [[nodiscard]] static bool still_named(const FileEntry& file);

    // Share mode 0: refused if this process holds the file already (the lock alone would not
    // tell, as a second flock of one process succeeds), or if another process holds its lock.
    [[nodiscard]] WinError take_ownership(int fd, FileId& id) const;

    // Held by this process, or by another through its lock: a regular file only (a symbolic
    // link is deleted or renamed itself). A file it cannot open to ask is not known to be held.
    [[nodiscard]] bool held_anywhere(const char* path) const;

    [[nodiscard]] bool is_held(const FileId& id) const;

    // Bytes [offset, offset + length) of the file id are about to be stored: no view of it
    // says they read as zeros any more.
    void forget_zeros(const FileId& id, std::uint64_t offset, std::uint64_t length);

    // read_file's and read_at's one read: at the file's position, or at offset.
    [[nodiscard]] WinError read_some(Handle file, std::optional<std::uint64_t> offset,
                                     std::span<std::uint8_t> bytes, std::size_t& read);

    // Locked by another process (this one's own locks do not count): a file it cannot open to
    // ask is not known to be.
    [[nodiscard]] static bool locked_elsewhere(const char* path, int flags = 0);

    Handle next_handle() { return ++m_lastHandle; }

    Handle m_lastHandle = 0;
    std::map<Handle, FileEntry> m_files;
    // Taken by the reads (read_file, read_at), which may run on other threads, and by every
    // change of m_files; the other calls only look files up, on the thread that changes them.
    mutable std::shared_mutex m_filesLock;
    std::map<Handle, MappingEntry> m_mappings;
    std::map<std::uint8_t*, ViewEntry> m_views;
};

}  // namespace talv::posix
