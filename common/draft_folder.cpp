#include "draft_folder.h"

#include <utility>
#include <vector>

#include "platform.h"

namespace talv {

namespace {

#if defined(_WIN32)
constexpr const char kSeparators[] = "/\\";
#else
constexpr const char kSeparators[] = "/";
#endif

// The name without separators after it ("/" itself stays).
[[nodiscard]] std::string trimmed(std::string path) {
    const std::string_view separators = kSeparators;
    while (path.size() > 1 && separators.find(path.back()) != std::string_view::npos) {
        path.pop_back();
    }
    return path;
}

// The folder path is in; empty for a name alone or one at the root.
[[nodiscard]] std::string parent_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

[[nodiscard]] std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path += '/';
    path += name;
    return path;
}

[[nodiscard]] FolderResult failure(WinError code, const std::string& name, bool read_only = false) {
    FolderResult result;
    result.code = code;
    result.refused = name;
    result.read_only = read_only;
    return result;
}

// A name that is no folder, as the seam removes it (a link as a link). One gone meanwhile is
// as good as removed.
[[nodiscard]] FolderResult remove_name(const std::string& path, const NameInfo& info) {
    if (info.read_only) return failure(kErrorAccessDenied, path, true);
    const WinError code = platform().delete_file(path.c_str());
    if (code == kErrorSuccess || code == kErrorFileNotFound) return {};
    return failure(code, path);
}

// What the folder holds first, depth first, then the folder itself.
[[nodiscard]] FolderResult remove_tree(const std::string& folder, const NameInfo& info) {
    if (info.read_only) return failure(kErrorAccessDenied, folder, true);
    std::vector<FolderEntry> entries;
    if (const WinError code = platform().folder_entries(folder.c_str(), entries)) {
        return failure(code, folder);
    }
    for (const FolderEntry& entry : entries) {
        const std::string path = joined(folder, entry.name);
        const FolderResult removed = entry.info.kind == NameKind::Folder
                                         ? remove_tree(path, entry.info)
                                         : remove_name(path, entry.info);
        if (removed.code != kErrorSuccess) return removed;
    }
    const WinError code = platform().remove_folder(folder.c_str());
    return code == kErrorSuccess ? FolderResult{} : failure(code, folder);
}

}  // namespace

FolderResult remove_whole(const std::string& path) {
    NameInfo info;
    if (const WinError code = platform().name_info(path.c_str(), info)) return failure(code, path);
    if (info.kind == NameKind::Missing) return {};
    return info.kind == NameKind::Folder ? remove_tree(path, info) : remove_name(path, info);
}

DraftFolder::DraftFolder(std::string draft_path, std::string final_path)
    : m_draft(trimmed(std::move(draft_path))),
      m_final(trimmed(std::move(final_path))),
      m_aside(m_final + ".old") {}

FolderResult DraftFolder::create() {
    if (std::exchange(m_tried, true)) return failure(kErrorInvalidHandle, m_draft);
    NameInfo info;
    if (const WinError code = platform().name_info(m_draft.c_str(), info)) {
        return failure(code, m_draft);
    }
    const bool stale = info.kind != NameKind::Missing;
    if (stale) {
        if (FolderResult removed = remove_whole(m_draft); removed.code != kErrorSuccess) {
            return removed;
        }
    }
    FolderResult made = make_new();
    made.stale_removed = stale;
    return made;
}

// The folder the draft goes in is made when it alone is missing, and kept afterwards.
FolderResult DraftFolder::make_new() {
    WinError code = platform().create_folder(m_draft.c_str());
    const std::string parent = parent_of(m_draft);
    if (code == kErrorPathNotFound && !parent.empty()) {
        const WinError parent_code = platform().create_folder(parent.c_str());
        if (parent_code != kErrorSuccess && parent_code != kErrorAlreadyExists) {
            return failure(parent_code, parent);
        }
        code = platform().create_folder(m_draft.c_str());
    }
    if (code != kErrorSuccess) return failure(code, m_draft);
    m_made = true;
    return {};
}

std::string DraftFolder::inside(std::string_view name) const { return joined(m_draft, name); }

// An aside folder left by an earlier commit is older than the final folder there now.
FolderResult DraftFolder::put_final_aside(bool& moved) {
    moved = false;
    NameInfo info;
    if (const WinError code = platform().name_info(m_final.c_str(), info)) {
        return failure(code, m_final);
    }
    if (info.kind == NameKind::Missing) return {};
    if (FolderResult stale = remove_whole(m_aside); stale.code != kErrorSuccess) return stale;
    if (const WinError code = platform().move_folder(m_final.c_str(), m_aside.c_str())) {
        return failure(code, m_final);
    }
    moved = true;
    return {};
}

FolderResult DraftFolder::commit() {
    if (!m_made) return failure(kErrorInvalidHandle, m_draft);
    bool moved = false;
    if (FolderResult aside = put_final_aside(moved); aside.code != kErrorSuccess) return aside;
    if (const WinError code = platform().move_folder(m_draft.c_str(), m_final.c_str())) {
        FolderResult failed = failure(code, m_draft);
        failed.left_aside =
            moved && platform().move_folder(m_aside.c_str(), m_final.c_str()) != kErrorSuccess;
        return failed;
    }
    m_made = false;
    m_committed = true;
    // Also an aside folder a commit cut short left, with no final folder beside it.
    FolderResult removed = remove_whole(m_aside);
    removed.left_aside = removed.code != kErrorSuccess;
    return removed;
}

FolderResult DraftFolder::remove() {
    if (!m_made) return {};
    m_made = false;
    return remove_whole(m_draft);
}

}  // namespace talv
