/*
 * Builds read-only access in stages: a file handle, a mapping of it, then in some opens a view.
 * The public opens chain the private stages and return at the first that fails, naming it. Each
 * starts by closing what was held, through open_file() or borrow(), so one object can be opened
 * again and again. A Range is a separate view made from the mapping, with its own lifetime.
 */
#include "mapped_file.h"

#include <utility>

namespace talv {

MappedFile::Range::Range(Range&& other) noexcept
    : m_view(std::exchange(other.m_view, nullptr)), m_length(std::exchange(other.m_length, 0)) {}

MappedFile::Range& MappedFile::Range::operator=(Range&& other) noexcept {
    // Without this test a self-move would unmap the view and end up empty.
    if (this != &other) {
        release();
        m_view = std::exchange(other.m_view, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

WinError MappedFile::Range::map(const MappedFile& file, std::uint64_t offset,
                                std::size_t length) {
    release();
    std::uint8_t* view = nullptr;
    // The view goes to a local first, so the members change only on success; after a failure they
    // stay as release() left them, null and 0.
    if (WinError code = platform().map_view(file.mapping(), Access::Read, offset, length, view)) {
        return code;
    }
    m_view = view;
    m_length = length;
    return kErrorSuccess;
}

void MappedFile::Range::release() {
    if (m_view != nullptr) (void)platform().unmap_view(m_view);
    m_view = nullptr;
    m_length = 0;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_file(std::exchange(other.m_file, kNoHandle)),
      m_borrowed(std::exchange(other.m_borrowed, false)),
      m_mapping(std::exchange(other.m_mapping, kNoHandle)),
      m_size(std::exchange(other.m_size, 0)),
      m_view(std::move(other.m_view)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        (void)close();  // as the destructor would
        m_file = std::exchange(other.m_file, kNoHandle);
        m_borrowed = std::exchange(other.m_borrowed, false);
        m_mapping = std::exchange(other.m_mapping, kNoHandle);
        m_size = std::exchange(other.m_size, 0);
        m_view = std::move(other.m_view);
    }
    return *this;
}

MappedFile::Opened MappedFile::open_file(const char* path) {
    (void)close();  // a file left from before is not this one's business
    if (WinError code = platform().open_file(path, Access::Read, m_file)) {
        m_file = kNoHandle;
        return {Step::Open, code};
    }
    return {};
}

MappedFile::Opened MappedFile::create_mapping() {
    if (WinError code = platform().create_mapping(m_file, Access::Read, 0, m_mapping)) {
        m_mapping = kNoHandle;
        return {Step::Mapping, code};
    }
    return {};
}

void MappedFile::borrow(Handle file) {
    (void)close();
    m_file = file;
    // Set after close(), which clears the flag and needs its old value to decide whether the
    // previous file is closed.
    m_borrowed = true;
}

MappedFile::Opened MappedFile::open(const char* path) {
    if (const Opened opened = open_file(path); opened.failed != Step::None) return opened;
    return view_whole();
}

MappedFile::Opened MappedFile::open_held(Handle file) {
    borrow(file);
    return view_whole();
}

MappedFile::Opened MappedFile::open_held_mapping(Handle file) {
    borrow(file);
    return create_mapping();
}

MappedFile::Opened MappedFile::view_whole() {
    if (WinError code = platform().get_file_size(m_file, m_size)) return {Step::Size, code};
    // The largest size let through is 0xFFFFFFFF, so the cast to size_t below loses nothing even
    // where size_t has 32 bits. No call failed here, so the code is kErrorSuccess and callers must
    // test the step instead.
    if (m_size == 0 || m_size >= 0x100000000ull) return {Step::BadSize, kErrorSuccess};
    if (const Opened opened = create_mapping(); opened.failed != Step::None) return opened;
    // From offset 0, which every granularity divides.
    if (WinError code = m_view.map_single(m_mapping, Access::Read, 1, 0,
                                          static_cast<std::size_t>(m_size))) {
        return {Step::View, code};
    }
    return {};
}

MappedFile::Opened MappedFile::open_mapping(const char* path) {
    if (const Opened opened = open_file(path); opened.failed != Step::None) return opened;
    return create_mapping();
}

MappedFile::Opened MappedFile::open_sized_mapping(const char* path) {
    if (const Opened opened = open_file(path); opened.failed != Step::None) return opened;
    if (WinError code = platform().get_file_size(m_file, m_size)) return {Step::Size, code};
    // This counts as success, so a caller must ask is_mapped() before mapping ranges.
    if (m_size == 0) return {};
    return create_mapping();
}

WinError MappedFile::close() {
    Platform& os = platform();
    // Undoes the opening in reverse: view, mapping, file. A failure doesn't stop the later steps;
    // if the unmap gives 5 and closing the mapping gives 6, both are tried and 5 is returned.
    WinError first = m_view.finish(false);
    auto keep = [&first](WinError code) {
        if (first == kErrorSuccess) first = code;
    };
    if (m_mapping != kNoHandle) keep(os.close_handle(m_mapping));
    // A borrowed handle is not closed, but it is forgotten below like an owned one.
    if (m_file != kNoHandle && !m_borrowed) keep(os.close_handle(m_file));
    m_mapping = kNoHandle;
    m_file = kNoHandle;
    m_borrowed = false;
    m_size = 0;
    return first;
}

}  // namespace talv
