// A file a run makes new and either keeps (commit) or takes back: whatever stops the run
// before the commit removes it, a view fault too where it is registered for one. It is never a
// file written through a name that was there: a stale name is removed first, or refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform.h"
#include "view_fault.h"
#include "win_error.h"

namespace talv {

// What became of a name a new file was to be made at.
struct NewFileResult {
    WinError code = kErrorSuccess;
    bool names_original = false;  // the name is another name of the held original
    bool read_only = false;       // a read-only file is there, which the user keeps so
};

// Clears the way for a new file at path. `original` is a file the run holds (kNoHandle: none):
// a stale link to it (which the seam refuses, as it is held) is removed as a link; a hard link
// cannot be while it is held, and is refused so. A read-only file there is the user's
// protection: refused with kErrorAccessDenied and left as it is.
[[nodiscard]] NewFileResult free_name(const char* path, Handle original);

// Why path was refused by a call that failed with code (a create, a move onto it, a delete):
// names_original and read_only as they are now, for the words.
[[nodiscard]] NewFileResult name_refusal(const char* path, WinError code, Handle original);

class DraftFile {
public:
    // Makes nothing yet. While the file it makes lives uncommitted, a view fault removes it and
    // then says fault_words (ViewFaultCleanup); with none, a fault leaves it (a log, which gets
    // the fault's words).
    explicit DraftFile(std::string path, std::string_view fault_words = {});
    // Removes the file made, unless it was committed.
    ~DraftFile() { (void)remove(); }
    DraftFile(const DraftFile&) = delete;
    DraftFile& operator=(const DraftFile&) = delete;

    // Frees the name (free_name), then makes the file new and empty, open for write(). Once per
    // holder: a second make is refused with kErrorInvalidHandle.
    [[nodiscard]] NewFileResult create(Handle original);

    // Frees the name, then copies the file `from` into it as Platform::copy_to_new_file does,
    // skipping `skipped`, and holds it read-write: renamed and removed through its handle. A
    // copy that failed once the file was made leaves it made, so it is still removed. Its code
    // is the copy's alone.
    [[nodiscard]] NewFileResult copy_from(Handle from, FileRange skipped, Handle original);

    // Writes every byte after those written before (kErrorInvalidHandle when it is not open).
    [[nodiscard]] WinError write(std::span<const std::uint8_t> bytes);

    // Closes it, still a draft: written by name from here on (by another process, say), and
    // removed by name. A close can be where a full disk shows up. kErrorSuccess when not open.
    [[nodiscard]] WinError close();

    // Gives the draft the name `to` in one step, replacing a file there; it is no draft any
    // more. A held one is renamed through its handle and then closed, and that close's code is
    // dropped: it is written through views its writers flushed and unmapped. One open by
    // create() is closed first, and a failed close is the commit's code. On failure it stays
    // the draft, at its own name.
    [[nodiscard]] WinError commit(const char* to);

    // Keeps the draft where it is (a log, made at its final name; an edition left under its
    // draft's name): closed, and the close's code returned.
    [[nodiscard]] WinError commit();

    // Removes the draft now (a held one through its handle; a name that leads elsewhere now is
    // left). kErrorSuccess when there is none, or it has gone already.
    [[nodiscard]] WinError remove();

    // A file was made and is neither committed nor removed.
    [[nodiscard]] bool made() const { return m_made; }
    [[nodiscard]] bool is_open() const { return m_file != kNoHandle; }
    [[nodiscard]] Handle handle() const { return m_file; }  // kNoHandle when not open
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    void mark_made();
    void settle();  // no draft any more: the fault leaves it

    std::string m_path;
    std::string m_faultWords;
    Handle m_file = kNoHandle;
    bool m_held = false;  // m_file is a copy's kept handle
    bool m_made = false;
    bool m_tried = false;  // a make was tried
    std::optional<ViewFaultCleanup> m_atFault;
};

}  // namespace talv
