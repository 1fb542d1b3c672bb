#include "draft_file.h"

#include <utility>

namespace talv {

namespace {

[[nodiscard]] bool is_read_only(const char* path) {
    bool read_only = false;
    return platform().read_only(path, read_only) == kErrorSuccess && read_only;
}

[[nodiscard]] bool leads_to(const char* path, Handle file) {
    bool same = false;
    return file != kNoHandle && platform().same_file(path, file, same) == kErrorSuccess && same;
}

// The copy refused the name itself: nothing was made there.
[[nodiscard]] bool name_refused(WinError code) {
    return code == kErrorAccessDenied || code == kErrorSharingViolation ||
           code == kErrorFileExists;
}

}  // namespace

NewFileResult free_name(const char* path, Handle original) {
    if (leads_to(path, original)) {
        // Removing a link never touches the file it leads to.
        if (const WinError code = platform().delete_file(path)) return {code, true};
        return {};
    }
    // Asked first, so the words say it even where the seam's own refusal would come later.
    if (is_read_only(path)) return {kErrorAccessDenied, false, true};
    return {};
}

NewFileResult name_refusal(const char* path, WinError code, Handle original) {
    NewFileResult why{code, leads_to(path, original)};
    why.read_only = code == kErrorAccessDenied && !why.names_original && is_read_only(path);
    return why;
}

DraftFile::DraftFile(std::string path, std::string_view fault_words)
    : m_path(std::move(path)), m_faultWords(fault_words) {}

void DraftFile::mark_made() {
    m_made = true;
    if (!m_faultWords.empty()) m_atFault.emplace(m_path.c_str(), m_faultWords);
}

void DraftFile::settle() {
    m_made = false;
    m_atFault.reset();
}

NewFileResult DraftFile::create(Handle original) {
    if (std::exchange(m_tried, true)) return {kErrorInvalidHandle};
    if (const NewFileResult freed = free_name(m_path.c_str(), original);
        freed.code != kErrorSuccess) {
        return freed;
    }
    if (const WinError code = platform().create_file(m_path.c_str(), m_file)) {
        m_file = kNoHandle;
        return name_refusal(m_path.c_str(), code, original);
    }
    mark_made();
    return {};
}

NewFileResult DraftFile::copy_from(Handle from, FileRange skipped, Handle original) {
    if (std::exchange(m_tried, true)) return {kErrorInvalidHandle};
    if (const NewFileResult freed = free_name(m_path.c_str(), original);
        freed.code != kErrorSuccess) {
        return freed;
    }
    Handle kept = kNoHandle;
    const WinError code = platform().copy_to_new_file(from, m_path.c_str(), skipped, &kept);
    if (code == kErrorSuccess) {
        m_file = kept;
        m_held = true;
    }
    // A copy cut short leaves a (short) file; a refused name leaves what was there.
    if (!name_refused(code)) mark_made();
    return {code};
}

WinError DraftFile::write(std::span<const std::uint8_t> bytes) {
    if (m_file == kNoHandle) return kErrorInvalidHandle;
    return platform().write_file(m_file, bytes);
}

WinError DraftFile::close() {
    if (m_file == kNoHandle) return kErrorSuccess;
    const WinError code = platform().close_handle(std::exchange(m_file, kNoHandle));
    m_held = false;
    return code;
}

WinError DraftFile::commit(const char* to) {
    if (!m_made) return kErrorInvalidHandle;
    if (m_held) {
        if (const WinError code = platform().rename_held(m_file, to)) return code;
        (void)close();  // see the header: nothing is left to lose
    } else {
        if (const WinError code = close()) return code;
        if (const WinError code = platform().move_file(m_path.c_str(), to)) return code;
    }
    m_path = to;
    settle();
    return kErrorSuccess;
}

WinError DraftFile::commit() {
    settle();
    return close();
}

WinError DraftFile::remove() {
    if (!m_made) return kErrorSuccess;
    m_made = false;
    WinError code = kErrorInvalidHandle;
    if (m_held) {
        code = platform().delete_held(std::exchange(m_file, kNoHandle));
        m_held = false;
    } else {
        (void)close();  // what it held goes with it
    }
    // Not held: by its name. A name that leads elsewhere now is left.
    if (code == kErrorInvalidHandle) code = platform().delete_file(m_path.c_str());
    m_atFault.reset();
    return code == kErrorFileNotFound ? kErrorSuccess : code;
}

}  // namespace talv
