#include "file_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/platform.h"

namespace talv {

namespace {

constexpr std::size_t kCompareWindow = 0x4000000;  // 64 MB: a multiple of every granularity

// One file held for reading with its mapping; released on every way out.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char* path) {
        Platform& os = platform();
        m_code = os.open_file(path, Access::Read, m_file);
        if (m_code != kErrorSuccess) {
            m_file = kNoHandle;
            return;
        }
        m_code = os.get_file_size(m_file, m_size);
        // A mapping of an empty file cannot be made, and it is not needed.
        if (m_code == kErrorSuccess && m_size != 0) {
            m_code = os.create_mapping(m_file, Access::Read, 0, m_mapping);
            if (m_code != kErrorSuccess) m_mapping = kNoHandle;
        }
    }
    ~ReadOnlyFile() {
        Platform& os = platform();
        // Read-only: a failed close loses nothing.
        if (m_mapping != kNoHandle) (void)os.close_handle(m_mapping);
        if (m_file != kNoHandle) (void)os.close_handle(m_file);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    WinError code() const { return m_code; }
    std::uint64_t size() const { return m_size; }
    Handle mapping() const { return m_mapping; }

private:
    WinError m_code = kErrorSuccess;
    Handle m_file = kNoHandle;
    Handle m_mapping = kNoHandle;
    std::uint64_t m_size = 0;
};

struct View {
    std::uint8_t* bytes = nullptr;
    ~View() {
        if (bytes != nullptr) (void)platform().unmap_view(bytes);  // read-only: nothing to lose
    }
};

}  // namespace

FileComparison compare_files(const char* first, const char* second) {
    FileComparison result{kErrorSuccess, false, 0, 0, 0};
    const ReadOnlyFile a(first);
    if ((result.code = a.code()) != kErrorSuccess) return result;
    const ReadOnlyFile b(second);
    if ((result.code = b.code()) != kErrorSuccess) return result;
    result.first_size = a.size();
    result.second_size = b.size();
    if (a.size() != b.size()) return result;

    Platform& os = platform();
    for (std::uint64_t offset = 0; offset < a.size(); offset += kCompareWindow) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCompareWindow, a.size() - offset));
        View va, vb;
        if ((result.code = os.map_view(a.mapping(), Access::Read, offset, length, va.bytes)) ||
            (result.code = os.map_view(b.mapping(), Access::Read, offset, length, vb.bytes))) {
            return result;
        }
        if (std::memcmp(va.bytes, vb.bytes, length) != 0) {
            const auto at = std::mismatch(va.bytes, va.bytes + length, vb.bytes).first;
            result.difference = offset + static_cast<std::uint64_t>(at - va.bytes);
            return result;
        }
    }
    result.same = true;
    return result;
}

}  // namespace talv
