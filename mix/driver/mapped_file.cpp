/*
 * Maps a file read-only as one view and releases view, mapping and file in the reverse order. A
 * failing open() returns at once and keeps what it has; close(), run by the next open() or the
 * destructor, gives it back.
 */
#include "mapped_file.h"

namespace talv {

MappedFile::Opened MappedFile::open(const char* path) {
    Platform& os = platform();
    (void)close();  // a file left from before is not this one's business
    if (WinError code = os.open_file(path, Access::Read, m_file)) {
        // Reset so that close() does not try to close a handle that was never opened.
        m_file = kNoHandle;
        return {Step::Open, code};
    }
    std::uint64_t size = 0;
    if (WinError code = os.get_file_size(m_file, size)) return {Step::Size, code};
    if (size == 0 || size >= 0x100000000ull) return {Step::BadSize, kErrorSuccess};
    if (WinError code = os.create_mapping(m_file, Access::Read, 0, m_mapping)) {
        m_mapping = kNoHandle;
        return {Step::Mapping, code};
    }
    // From offset 0, which every granularity divides.
    if (WinError code = m_view.map_single(m_mapping, Access::Read, 1, 0,
                                          static_cast<std::size_t>(size))) {
        return {Step::View, code};
    }
    return {};
}

WinError MappedFile::close() {
    Platform& os = platform();
    WinError first = m_view.finish(false);
    // Keeps the first failure only; the later handles are closed all the same.
    auto keep = [&first](WinError code) {
        if (first == kErrorSuccess) first = code;
    };
    if (m_mapping != kNoHandle) keep(os.close_handle(m_mapping));
    if (m_file != kNoHandle) keep(os.close_handle(m_file));
    m_mapping = kNoHandle;
    m_file = kNoHandle;
    return first;
}

}  // namespace talv
