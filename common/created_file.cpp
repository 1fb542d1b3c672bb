/*
 * Holds one platform handle for writing, with kNoHandle as the only mark of an empty object.
 * Moving leaves that mark in the source and close() tests for it, so a handle is closed by one
 * owner, once.
 */
#include "created_file.h"

#include <utility>

namespace talv {

CreatedFile::CreatedFile(CreatedFile&& other) noexcept
    : m_file(std::exchange(other.m_file, kNoHandle)) {}

CreatedFile& CreatedFile::operator=(CreatedFile&& other) noexcept {
    if (this != &other) {
        (void)close();  // as the destructor would
        m_file = std::exchange(other.m_file, kNoHandle);
    }
    return *this;
}

WinError CreatedFile::create(const char* path) {
    (void)close();  // the file held before is done with
    if (WinError code = platform().create_file(path, m_file)) {
        // Whatever the failed call left here, close() and the destructor must find nothing to
        // close.
        m_file = kNoHandle;
        return code;
    }
    return kErrorSuccess;
}

WinError CreatedFile::write(std::span<const std::uint8_t> bytes) {
    if (m_file == kNoHandle) return kErrorInvalidHandle;
    return platform().write_file(m_file, bytes);
}

WinError CreatedFile::close() {
    if (m_file == kNoHandle) return kErrorSuccess;
    const WinError code = platform().close_handle(m_file);
    m_file = kNoHandle;
    return code;
}

}  // namespace talv
