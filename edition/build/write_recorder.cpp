#include "edition/build/write_recorder.h"

namespace talv {

WinError WriteRecorder::open_file(const char* path, Access access, Handle& file) {
    const WinError code = m_inner.open_file(path, access, file);
    if (code == kErrorSuccess && access == Access::ReadWrite && m_path == path) {
        m_files.insert(file);
    }
    return code;
}

WinError WriteRecorder::write_file(Handle file, std::span<const std::uint8_t> bytes) {
    // Noted before the call: a write that fails midway may still have written part.
    if (m_files.count(file) != 0) m_anywhere = true;
    return m_inner.write_file(file, bytes);
}

WinError WriteRecorder::create_mapping(Handle file, Access access, std::uint64_t max_size,
                                       Handle& mapping) {
    const bool ours = access == Access::ReadWrite && m_files.count(file) != 0;
    std::uint64_t before = 0;
    if (ours && m_inner.get_file_size(file, before) != kErrorSuccess) m_anywhere = true;
    const WinError code = m_inner.create_mapping(file, access, max_size, mapping);
    if (!ours) return code;
    // A growth (even a failed one, which may leave bytes behind) is written zeros.
    if (max_size > before) m_written.push_back({before, max_size - before});
    if (code == kErrorSuccess) m_mappings.insert(mapping);
    return code;
}

WinError WriteRecorder::map_view(Handle mapping, Access access, std::uint64_t offset,
                                 std::size_t length, std::uint8_t*& view) {
    const WinError code = m_inner.map_view(mapping, access, offset, length, view);
    if (code == kErrorSuccess && access == Access::ReadWrite && m_mappings.count(mapping) != 0) {
        if (length == 0) {
            m_anywhere = true;  // to the mapping's end, which is not known here
        } else {
            m_written.push_back({offset, length});
        }
    }
    return code;
}

WinError WriteRecorder::close_handle(Handle handle) {
    const WinError code = m_inner.close_handle(handle);
    if (code == kErrorSuccess) {
        m_files.erase(handle);
        m_mappings.erase(handle);
    }
    return code;
}

}  // namespace talv
