// The one seam between the kit and the operating system: files, mappings and views, modelled
// on the kernel32 calls the programs were designed around. Backends: platform_win32.cpp and
// the posix_*.cpp files (picked by CMake). Tests swap in their own through PlatformOverride.
//
// Names are UTF-8 on every system (Windows gets them through the wide calls, whatever its code
// page), and so are the names handed back.
//
// A read-only file is the user's protection, and the kit keeps it as Windows does a file with
// FILE_ATTRIBUTE_READONLY: the POSIX backend takes a regular file with no write permission bit
// (mode & 0222 == 0, whoever runs the program, root too) for one. Such a file is never opened
// for writing, created over, deleted, replaced by a move or written by a copy: each refuses it
// with kErrorAccessDenied and leaves it as it is. The name itself is judged, as a removal
// removes it: a hard link is the file, so a read-only file's hard link is read-only too; a
// symbolic link is removed as a link, whatever its target's mode (the target keeps every byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win_error.h"

namespace talv {

using Handle = std::uintptr_t;
inline constexpr Handle kNoHandle = 0;

enum class Access { Read, ReadWrite };

// Bytes [offset, offset + length) of a file.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// What tells one state of a file's contents from another, short of reading them: any write,
// truncation or change of its times moves its change time, which no caller can set back.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the last write, in the system's own units
    std::int64_t changed = 0;   // the last change of contents or attributes, likewise
    bool operator==(const FileStamp&) const = default;
};


// What a name itself is: a link is never followed, so a link to a folder is a link (on
// Windows, any reparse point: a symbolic link or a junction).
enum class NameKind { Missing, File, Folder, Link, Other };

struct NameInfo {
    NameKind kind = NameKind::Missing;
    // A read-only file by the rule above, or a folder the user made read-only (the attribute on
    // Windows, no write permission bit on POSIX): neither is removed, nor anything in it.
    bool read_only = false;
    bool operator==(const NameInfo&) const = default;
};

struct FolderEntry {
    std::string name;  // UTF-8, no folder before it
    NameInfo info;
    bool operator==(const FolderEntry&) const = default;
};

// What a wait for a child process does while it lasts: every_seconds (0: never) it calls note
// with the whole seconds waited so far.
struct ChildWait {
    unsigned every_seconds = 0;
    std::function<void(unsigned seconds)> note;
};

class Platform {
public:
    virtual ~Platform() = default;

    // dwAllocationGranularity: view offsets must be multiples of it.
    [[nodiscard]] virtual std::uint32_t allocation_granularity() = 0;

    // Opens an existing regular file with no sharing: while it is open, every other open or
    // creation of it, by any name or link, fails with kErrorSharingViolation, in this process
    // or another. Anything but a regular file (a folder, FIFO, device, socket) is refused
    // with kErrorAccessDenied, without blocking, and so is a read-only file for ReadWrite.
    [[nodiscard]] virtual WinError open_file(const char* path, Access access, Handle& file) = 0;

    // Creates a new file for writing with no sharing; nothing is ever written through a name
    // that was there. The name is judged by what it leads to: a held file is refused with
    // kErrorSharingViolation; a folder, FIFO, device or socket (or a link to one) with
    // kErrorAccessDenied, and it stays; so does a read-only file (or hard link of one), with
    // kErrorAccessDenied. Otherwise the name is removed first (a symbolic or hard link as a
    // link, never followed) and the file is created exclusively; a name that appears again in
    // between fails with kErrorFileExists.
    [[nodiscard]] virtual WinError create_file(const char* path, Handle& file) = 0;

    // Opens an existing regular file for reading and holds it so for as long as it is open:
    // other processes may read it by name, but nobody may write, delete or rename it, a second
    // holder is refused at once with kErrorSharingViolation, and within this process every open
    // of it by any name fails so too. It can be read (read_file) and mapped for reading.
    [[nodiscard]] virtual WinError hold_file(const char* path, Handle& file) = 0;

    // Whether path leads to the very file that file holds (same is false when the name leads
    // nowhere or elsewhere).
    [[nodiscard]] virtual WinError same_file(const char* path, Handle file, bool& same) = 0;

    // Creates `to` as create_file does and copies every byte of the file `from` into it, in
    // order, independent of from's position. The new file is never longer than what has been
    // copied so far (holes of the source may be skipped, its size is set last), so a copy cut
    // short at any point leaves a file shorter than the source. kErrorDiskFull when out of
    // space; kErrorCancelled when Ctrl-C came (interrupted()), before or between its parts.
    // The bytes of `skipped` (a caller that writes them all itself next) need not be copied:
    // they hold the source's bytes or zeros afterwards, and the size stays the source's.
    // With `kept`, the new file stays open after a copy that worked, read-write and held as
    // open_file holds it, and *kept is its handle (for rename_held and delete_held); it is closed
    // otherwise.
    [[nodiscard]] virtual WinError copy_to_new_file(Handle from, const char* to,
                                                    FileRange skipped, Handle* kept) = 0;

    // The same, closed when done.
    [[nodiscard]] WinError copy_to_new_file(Handle from, const char* to, FileRange skipped) {
        return copy_to_new_file(from, to, skipped, nullptr);
    }
    // The same with every byte copied.
    [[nodiscard]] WinError copy_to_new_file(Handle from, const char* to) {
        return copy_to_new_file(from, to, FileRange{}, nullptr);
    }

    // Gives the file that `file` holds (a file made with copy_to_new_file's `kept`) the name
    // `to` in one step, as move_file does, while it stays held: nobody can open it between. A
    // `to` that is held elsewhere or is a folder is refused with kErrorAccessDenied; the file then
    // keeps its name. A name that no longer leads to the held file is refused with
    // kErrorFileNotFound.
    [[nodiscard]] virtual WinError rename_held(Handle file, const char* to) = 0;

    // Removes the file that `file` holds (as rename_held's) and closes the handle, whatever the
    // removal gave. A name that no longer leads to the held file is left and kErrorFileNotFound
    // returned.
    [[nodiscard]] virtual WinError delete_held(Handle file) = 0;

    // The bytes this process may still write on the volume that holds path (a folder or file).
    [[nodiscard]] virtual WinError free_space(const char* path, std::uint64_t& bytes) = 0;

    // Reads up to bytes.size() bytes from the file's position; read is 0 at its end.
    [[nodiscard]] virtual WinError read_file(Handle file, std::span<std::uint8_t> bytes,
                                             std::size_t& read) = 0;

    // Reads up to bytes.size() bytes from offset, whatever the file's position; read is 0 at or
    // past its end. Safe from several threads at once on one handle, and while another thread
    // makes other calls (opens, maps, closes other files). A handle closed meanwhile, or by the
    // release at a view fault, makes the reads still to come fail. The position afterwards is
    // not to be relied on (Windows moves it): a handle read this way is not read on with
    // read_file.
    [[nodiscard]] virtual WinError read_at(Handle file, std::uint64_t offset,
                                           std::span<std::uint8_t> bytes, std::size_t& read) = 0;

    // Writes every byte at the file's position, or fails (kErrorDiskFull when out of space).
    [[nodiscard]] virtual WinError write_file(Handle file,
                                              std::span<const std::uint8_t> bytes) = 0;

    // Removes a file that is not open (a symbolic link as a link, one to a folder too); a
    // read-only file is refused with kErrorAccessDenied, and so is a folder.
    [[nodiscard]] virtual WinError delete_file(const char* path) = 0;

    // Whether the name itself is a read-only file, by the rule above: false for a missing name
    // (or folder on the way), a folder, and a symbolic link on POSIX (Windows, whose links have
    // attributes of their own, gives a link's own).
    [[nodiscard]] virtual WinError read_only(const char* path, bool& read_only) = 0;

    [[nodiscard]] virtual WinError get_file_size(Handle file, std::uint64_t& size) = 0;

    // The file's size and its modification and change times, as it stands now.
    [[nodiscard]] virtual WinError file_stamp(Handle file, FileStamp& stamp) = 0;

    // A mapping of the whole file. max_size 0 means the file's current size; a larger
    // max_size grows a read-write file to that size (never shrinks it).
    [[nodiscard]] virtual WinError create_mapping(Handle file, Access access,
                                                  std::uint64_t max_size, Handle& mapping) = 0;

    // A view of length bytes from offset (a multiple of the granularity). A view that would
    // reach past the mapping's size fails here rather than fault later.
    [[nodiscard]] virtual WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                            std::size_t length, std::uint8_t*& view) = 0;

    // Puts bytes into a read-write view at `at` bytes from its start, as a copy into the view
    // would: afterwards the view, every other view of the file and the file read them. A
    // backend may write them through the file instead, so no page of the view is faulted in
    // for writing (the POSIX one does; views of Windows are not coherent with WriteFile, so its
    // backend copies). Never fails: where that write fails, the bytes are stored into the view,
    // and a fault there ends the run as any fault in a view does.
    virtual void store_to_view(std::uint8_t* view, std::size_t at,
                               std::span<const std::uint8_t> bytes);

    // A hint for a view whose bytes are read here and there (compared before they are
    // overwritten) rather than through: a fault reads the page alone, none around it, which
    // over a hole of the file would only be zeroed to be replaced. Changes no byte; does
    // nothing where there is no such hint.
    virtual void advise_scattered_reads(std::uint8_t* view, std::size_t length);

    // True when bytes [at, at + length) of a read-write view read as zeros because the file
    // held no data there when the view was made (a hole, or space given but never written) and
    // nothing has been stored there through this seam since; known without touching the view,
    // so a compare need not fault its pages in. False when not known so (the default), for an
    // empty or outlying range, and for bytes put into the view's memory directly. May be asked
    // while another thread stores into the view through the seam.
    [[nodiscard]] virtual bool view_reads_as_zeros(const std::uint8_t* view, std::size_t at,
                                                   std::size_t length);

    // Writes the whole view's dirty bytes to the file.
    [[nodiscard]] virtual WinError flush_view(std::uint8_t* view) = 0;

    [[nodiscard]] virtual WinError unmap_view(std::uint8_t* view) = 0;

    // Closes a file or a mapping handle.
    [[nodiscard]] virtual WinError close_handle(Handle handle) = 0;

    // Renames `from` to `to` in one step, replacing a `to` that is there (MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING): `to` never holds part of `from`. A held file is refused, and a
    // read-only `to` (kErrorAccessDenied); a read-only `from` moves. A folder is refused too
    // (kErrorAccessDenied): only files are moved, a link as a link.
    [[nodiscard]] virtual WinError move_file(const char* from, const char* to) = 0;

    // --- folders. A name that is not a folder (a file, a link to a folder too) is refused by
    // each with kErrorAccessDenied; a missing one with kErrorFileNotFound, kErrorPathNotFound
    // when the folder it would be in is missing.

    // What the name itself is (Missing, with success, when nothing is there or a folder on the
    // way is missing).
    [[nodiscard]] virtual WinError name_info(const char* path, NameInfo& info) = 0;

    // Makes a new, empty folder: kErrorAlreadyExists when anything is at the name (a folder, a
    // file, a link that leads nowhere), which stays as it was.
    [[nodiscard]] virtual WinError create_folder(const char* path) = 0;

    // Removes an empty folder: kErrorDirNotEmpty when it holds anything; a read-only one is
    // refused with kErrorAccessDenied, and so is a link at the name, which is left.
    [[nodiscard]] virtual WinError remove_folder(const char* path) = 0;

    // The folder's entries (not "." and ".."), each with what it is itself, sorted by name.
    [[nodiscard]] virtual WinError folder_entries(const char* path,
                                                  std::vector<FolderEntry>& entries) = 0;

    // Renames a folder in one step, with all it holds, within its volume. `to` is never
    // replaced: anything there is refused with kErrorAlreadyExists and both stay as they were.
    // A link as `from` is refused as a name that is not a folder.
    [[nodiscard]] virtual WinError move_folder(const char* from, const char* to) = 0;

    // True when no other process shares this one's console: it was started by a double click
    // and its window closes with it.
    [[nodiscard]] virtual bool sole_console_process() = 0;

    // Runs argv[0], found on the PATH, with the arguments argv (ending in nullptr) and no
    // shell between, and waits for it to end; the child ends too if this process is killed.
    // kErrorFileNotFound when there is no such program; a program that is there but cannot be
    // started gives the cause: kErrorAccessDenied (not executable), kErrorBadExeFormat (not a
    // program this system runs, or a script whose interpreter is missing). Ctrl-C during the
    // wait (or before it, under an InterruptCatcher of the caller's) kills the child (or never
    // starts it), waits for it and gives kErrorCancelled; so does a child that ended as Ctrl-C
    // came (a console sends it to the child too).
    [[nodiscard]] virtual WinError run_child_process(const char* const* argv,
                                                     const ChildWait& wait, int& exit_code) = 0;

    // The same with no notes while it waits.
    [[nodiscard]] WinError run_child_process(const char* const* argv, int& exit_code) {
        return run_child_process(argv, ChildWait{}, exit_code);
    }

    // Whether run_child_process would find the program `name` (as its argv[0]), starting
    // nothing: kErrorSuccess when it would, kErrorFileNotFound when there is no such program.
    // A probe that prints nothing, for a run that must know before it writes anything.
    [[nodiscard]] virtual WinError program_on_path(const char* name) = 0;
};

// The backend of this build.
Platform& system_platform();

// The backend in use: the system one unless a PlatformOverride is alive.
Platform& platform();

// Called first by each program: a reader that went away makes writes to standard output fail
// instead of ending the process with a signal, and a standard descriptor that was closed is
// held on nothing writable, so no file the program opens takes its number.
void prepare_standard_streams();

// The Windows code of the C library write or flush of standard output that has just failed.
[[nodiscard]] WinError standard_output_error();

// A hint for a large buffer used whole for long (the remixer's work buffer): back it with huge
// pages where the system offers them, so touching it first costs a fault per 2 MB, not per
// 4 KB. Changes no byte; does nothing where there is no such hint.
void advise_huge_pages(std::span<std::uint8_t> memory);

// The processors this process may run on (its affinity, e.g. under taskset), at least 1: what
// a job split over threads should size itself to.
[[nodiscard]] unsigned usable_processor_count();

// The system's own words for an errno value, for a code of the errno range (is_errno_code);
// empty where no seam call returns such a code (Windows).
[[nodiscard]] std::string errno_words(int error);

// The folder this process runs in, in UTF-8 (empty when the system cannot tell, as for a folder
// removed meanwhile).
[[nodiscard]] std::string current_folder();

// True when standard output is a console window, which takes characters rather than bytes (on
// Windows, where its code page need not be UTF-8): text printed there goes through
// write_console. False for a file or pipe, which take the UTF-8 bytes as they are, and on
// POSIX, whose terminals read UTF-8 bytes.
[[nodiscard]] bool standard_output_is_console();

// Writes UTF-8 text to the console of standard output as the characters it spells, each "\n"
// as a line end; a character cut between two calls is written whole with the second. What the
// C library holds for standard output goes first.
[[nodiscard]] WinError write_console(std::string_view text);

// --- Ctrl-C, for a job that must clean up before it ends

// While one lives, Ctrl-C (SIGINT or SIGTERM on POSIX, CTRL_C_EVENT or CTRL_BREAK_EVENT on
// Windows) does not end the process: the handler only sets a flag, which interrupted() reads,
// so a long job stops where it looks and removes what it made. System calls the signal lands
// in go on as if it had not come (POSIX: SA_RESTART), except a wait that is meant to be cut.
// Catchers nest: the outermost installs the handler with the flag cleared and, when it goes,
// clears it and puts back what was there before. Made and ended on one thread at a time.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// Whether Ctrl-C came since the outermost catcher alive now was made; false when none lives.
// Safe from any thread.
[[nodiscard]] bool interrupted();

// Routes platform() to another backend while it lives (for fault injection in tests).
class PlatformOverride {
public:
    explicit PlatformOverride(Platform& replacement);
    ~PlatformOverride();
    PlatformOverride(const PlatformOverride&) = delete;
    PlatformOverride& operator=(const PlatformOverride&) = delete;

private:
    Platform* m_previous;
};

// Forwards every call to another backend; tests derive from it and override what they fault.
class DelegatingPlatform : public Platform {
public:
    explicit DelegatingPlatform(Platform& inner = system_platform()) : m_inner(inner) {}
    [[nodiscard]] std::uint32_t allocation_granularity() override {
        return m_inner.allocation_granularity();
    }
    [[nodiscard]] WinError open_file(const char* path, Access access, Handle& file) override {
        return m_inner.open_file(path, access, file);
    }
    [[nodiscard]] WinError create_file(const char* path, Handle& file) override {
        return m_inner.create_file(path, file);
    }
    [[nodiscard]] WinError hold_file(const char* path, Handle& file) override {
        return m_inner.hold_file(path, file);
    }
    [[nodiscard]] WinError same_file(const char* path, Handle file, bool& same) override {
        return m_inner.same_file(path, file, same);
    }
    using Platform::copy_to_new_file;
    [[nodiscard]] WinError copy_to_new_file(Handle from, const char* to, FileRange skipped,
                                            Handle* kept) override {
        return m_inner.copy_to_new_file(from, to, skipped, kept);
    }
    [[nodiscard]] WinError rename_held(Handle file, const char* to) override {
        return m_inner.rename_held(file, to);
    }
    [[nodiscard]] WinError delete_held(Handle file) override { return m_inner.delete_held(file); }
    [[nodiscard]] WinError free_space(const char* path, std::uint64_t& bytes) override {
        return m_inner.free_space(path, bytes);
    }
    [[nodiscard]] WinError read_file(Handle file, std::span<std::uint8_t> bytes,
                                     std::size_t& read) override {
        return m_inner.read_file(file, bytes, read);
    }
    [[nodiscard]] WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                                   std::size_t& read) override {
        return m_inner.read_at(file, offset, bytes, read);
    }
    [[nodiscard]] WinError write_file(Handle file,
                                      std::span<const std::uint8_t> bytes) override {
        return m_inner.write_file(file, bytes);
    }
    [[nodiscard]] WinError delete_file(const char* path) override {
        return m_inner.delete_file(path);
    }
    [[nodiscard]] WinError read_only(const char* path, bool& read_only) override {
        return m_inner.read_only(path, read_only);
    }
    [[nodiscard]] WinError get_file_size(Handle file, std::uint64_t& size) override {
        return m_inner.get_file_size(file, size);
    }
    [[nodiscard]] WinError file_stamp(Handle file, FileStamp& stamp) override {
        return m_inner.file_stamp(file, stamp);
    }
    [[nodiscard]] WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                                          Handle& mapping) override {
        return m_inner.create_mapping(file, access, max_size, mapping);
    }
    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override {
        return m_inner.map_view(mapping, access, offset, length, view);
    }
    void store_to_view(std::uint8_t* view, std::size_t at,
                       std::span<const std::uint8_t> bytes) override {
        m_inner.store_to_view(view, at, bytes);
    }
    void advise_scattered_reads(std::uint8_t* view, std::size_t length) override {
        m_inner.advise_scattered_reads(view, length);
    }
    [[nodiscard]] bool view_reads_as_zeros(const std::uint8_t* view, std::size_t at,
                                           std::size_t length) override {
        return m_inner.view_reads_as_zeros(view, at, length);
    }
    [[nodiscard]] WinError flush_view(std::uint8_t* view) override {
        return m_inner.flush_view(view);
    }
    [[nodiscard]] WinError unmap_view(std::uint8_t* view) override {
        return m_inner.unmap_view(view);
    }
    [[nodiscard]] WinError close_handle(Handle handle) override {
        return m_inner.close_handle(handle);
    }
    [[nodiscard]] WinError move_file(const char* from, const char* to) override {
        return m_inner.move_file(from, to);
    }
    [[nodiscard]] WinError name_info(const char* path, NameInfo& info) override {
        return m_inner.name_info(path, info);
    }
    [[nodiscard]] WinError create_folder(const char* path) override {
        return m_inner.create_folder(path);
    }
    [[nodiscard]] WinError remove_folder(const char* path) override {
        return m_inner.remove_folder(path);
    }
    [[nodiscard]] WinError folder_entries(const char* path,
                                          std::vector<FolderEntry>& entries) override {
        return m_inner.folder_entries(path, entries);
    }
    [[nodiscard]] WinError move_folder(const char* from, const char* to) override {
        return m_inner.move_folder(from, to);
    }
    [[nodiscard]] bool sole_console_process() override { return m_inner.sole_console_process(); }
    using Platform::run_child_process;
    [[nodiscard]] WinError run_child_process(const char* const* argv, const ChildWait& wait,
                                             int& exit_code) override {
        return m_inner.run_child_process(argv, wait, exit_code);
    }
    [[nodiscard]] WinError program_on_path(const char* name) override {
        return m_inner.program_on_path(name);
    }

protected:
    Platform& m_inner;
};

}  // namespace talv
