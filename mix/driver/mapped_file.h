// A whole file mapped read-only through the platform seam (the remixer's MIX files).
#pragma once

#include <cstdint>
#include <span>

#include "common/platform.h"

namespace talv {

class MappedFile {
public:
    // Which call of open() failed, so the caller can print its own message for it.
    enum class Step { None, Open, Size, BadSize, Mapping, View };

    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens (no sharing), sizes, maps and views the whole file. On failure returns the step and
    // sets code (0 for BadSize: a size of 0 or not below 4 GiB); what was opened stays held
    // until close().
    Step open(const char* path, WinError& code);

    std::span<const std::uint8_t> bytes() const { return {m_view, m_size}; }

    // Unmaps the view, closes the mapping, closes the file; returns the first failing code.
    WinError close();

private:
    Handle m_file = kNoHandle;
    Handle m_mapping = kNoHandle;
    std::uint8_t* m_view = nullptr;
    std::size_t m_size = 0;
};

}  // namespace talv
