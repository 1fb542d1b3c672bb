#include "mapped_file.h"

namespace talv {

MappedFile::Step MappedFile::open(const char* path, WinError& code) {
    Platform& os = platform();
    close();
    code = kErrorSuccess;
    if ((code = os.open_file(path, Access::Read, m_file)) != kErrorSuccess) {
        m_file = kNoHandle;
        return Step::Open;
    }
    std::uint64_t size = 0;
    if ((code = os.get_file_size(m_file, size)) != kErrorSuccess) return Step::Size;
    if (size == 0 || size >= 0x100000000ull) return Step::BadSize;
    if ((code = os.create_mapping(m_file, Access::Read, 0, m_mapping)) != kErrorSuccess) {
        m_mapping = kNoHandle;
        return Step::Mapping;
    }
    if ((code = os.map_view(m_mapping, Access::Read, 0, static_cast<std::size_t>(size), m_view)) !=
        kErrorSuccess) {
        m_view = nullptr;
        return Step::View;
    }
    m_size = static_cast<std::size_t>(size);
    return Step::None;
}

WinError MappedFile::close() {
    Platform& os = platform();
    WinError first = kErrorSuccess;
    auto keep = [&first](WinError code) {
        if (first == kErrorSuccess) first = code;
    };
    if (m_view != nullptr) {
        // A view left mapped would keep the file open; try once more, as the tracks' are.
        const WinError unmapped = os.unmap_view(m_view);
        if (unmapped != kErrorSuccess) os.unmap_view(m_view);
        keep(unmapped);
    }
    if (m_mapping != kNoHandle) keep(os.close_handle(m_mapping));
    if (m_file != kNoHandle) keep(os.close_handle(m_file));
    m_view = nullptr;
    m_mapping = kNoHandle;
    m_file = kNoHandle;
    m_size = 0;
    return first;
}

}  // namespace talv
