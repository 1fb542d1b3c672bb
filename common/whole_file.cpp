/*
 * Loads a file into memory in two steps: open() takes its size and checks it against the caller's
 * capacity, then read() fills a buffer of exactly that size. load_whole_file() runs both on a
 * vector.
 */
#include "whole_file.h"

namespace talv {

WholeFile::~WholeFile() {
    // The bytes are in memory by now (or the load failed already); a failed close loses none.
    if (m_file != kNoHandle) (void)platform().close_handle(m_file);
}

// A file of exactly capacity bytes is accepted. After TooLarge the file stays open and size()
// tells how big it is.
WholeFileStatus WholeFile::open(const char* path, std::uint64_t capacity) {
    Platform& os = platform();
    if (m_file != kNoHandle) {  // a second open lets the first file go
        (void)os.close_handle(m_file);
        m_file = kNoHandle;
    }
    if (os.open_file(path, Access::Read, m_file) != kErrorSuccess) {
        m_file = kNoHandle;
        return WholeFileStatus::NotOpened;
    }
    if (os.get_file_size(m_file, m_size) != kErrorSuccess) return WholeFileStatus::Unreadable;
    if (m_size > capacity) return WholeFileStatus::TooLarge;
    return WholeFileStatus::Loaded;
}

// One read_file call may return fewer bytes than asked, so the span shrinks until it is full: 10
// bytes may arrive as 6 and then 4. An empty file is Loaded without a read.
WholeFileStatus WholeFile::read(std::span<std::uint8_t> destination) {
    if (m_file == kNoHandle || destination.size() != m_size) return WholeFileStatus::Unreadable;
    Platform& os = platform();
    while (!destination.empty()) {
        std::size_t count = 0;
        if (os.read_file(m_file, destination, count) != kErrorSuccess) {
            return WholeFileStatus::Unreadable;
        }
        if (count == 0) return WholeFileStatus::Unreadable;  // the file got shorter
        destination = destination.subspan(count);
    }
    return WholeFileStatus::Loaded;
}

WholeFileStatus load_whole_file(const char* path, std::uint64_t capacity,
                                std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    WholeFile file;
    if (const WholeFileStatus status = file.open(path, capacity);
        status != WholeFileStatus::Loaded) {
        return status;
    }
    bytes.resize(static_cast<std::size_t>(file.size()));
    const WholeFileStatus status = file.read(bytes);
    // A partly filled buffer is dropped, so bytes is empty after every failure status.
    if (status != WholeFileStatus::Loaded) bytes.clear();
    return status;
}

}  // namespace talv
