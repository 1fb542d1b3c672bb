// A folder a run builds under a draft name and renames to its final name only once what it
// holds is proved; an earlier folder at the final name is replaced only then. Whatever stops
// the run before the commit removes the draft, whole.
//
// A removal whole takes the folder's files, links (as links: never followed out of it) and
// subfolders, and the folder itself. The user's protection is kept: a read-only file, or a
// read-only folder and all it holds, is never removed. The removal stops there and says which
// name refused it, leaving that name (and the folders it is in) where it was.
#pragma once

#include <string>
#include <string_view>

#include "win_error.h"

namespace talv {

// What became of a folder's removal, making or commit.
struct FolderResult {
    WinError code = kErrorSuccess;
    std::string refused;          // the name the failure came at (empty on success)
    bool read_only = false;       // refused is read-only, the user's protection
    bool stale_removed = false;   // create(): an earlier run's draft was there and is gone
    bool left_aside = false;      // commit(): the earlier final folder is still at aside_path()
};

// Removes path and all it holds. Nothing at the name is success; a file or link at the name
// is removed as the seam removes it.
[[nodiscard]] FolderResult remove_whole(const std::string& path);

class DraftFolder {
public:
    // Makes nothing yet. The earlier final folder goes aside to final_path + ".old" while the
    // draft takes its name.
    DraftFolder(std::string draft_path, std::string final_path);
    // Removes the draft whole, unless it was committed.
    ~DraftFolder() { (void)remove(); }
    DraftFolder(const DraftFolder&) = delete;
    DraftFolder& operator=(const DraftFolder&) = delete;

    // Removes whatever an earlier run left at the draft's name (stale_removed says it did),
    // makes the folder it is in when that alone is missing, then makes the draft new and
    // empty. Once per holder: a second make is refused with kErrorInvalidHandle.
    [[nodiscard]] FolderResult create();

    // The path of a file or folder inside the draft, for its own holder (DraftFile). Every
    // file inside is closed before the commit (Windows renames no folder with an open file in
    // it) and goes before this holder does.
    [[nodiscard]] std::string inside(std::string_view name) const;

    // Puts an earlier final folder aside (a stale aside folder, an earlier commit's, is
    // removed first), renames the draft to the final name and removes the aside folder whole.
    // A failed rename of the draft puts the earlier folder back and leaves the draft a draft.
    // Once the draft has its final name it is committed, even if the aside folder cannot go:
    // then code and refused say why, and left_aside that it is still there.
    [[nodiscard]] FolderResult commit();

    // Removes the draft whole now. Success when none was made or it was committed.
    [[nodiscard]] FolderResult remove();

    // A draft was made and is neither committed nor removed.
    [[nodiscard]] bool made() const { return m_made; }
    [[nodiscard]] bool committed() const { return m_committed; }
    [[nodiscard]] const std::string& draft_path() const { return m_draft; }
    [[nodiscard]] const std::string& final_path() const { return m_final; }
    [[nodiscard]] const std::string& aside_path() const { return m_aside; }

private:
    [[nodiscard]] FolderResult make_new();
    [[nodiscard]] FolderResult put_final_aside(bool& moved);

    std::string m_draft;
    std::string m_final;
    std::string m_aside;
    bool m_made = false;
    bool m_tried = false;  // a make was tried
    bool m_committed = false;
};

}  // namespace talv
