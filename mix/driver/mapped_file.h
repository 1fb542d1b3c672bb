// A whole file mapped read-only through the platform seam (the remixer's MIX files).
#pragma once

#include <cstdint>
#include <span>

#include "common/platform.h"
#include "common/track_pair.h"

namespace talv {

class MappedFile {
public:
    // Which call of open() failed, so the caller can print its own message for it.
    enum class Step { None, Open, Size, BadSize, Mapping, View };

    // What open() gives back: the failed step and its code (0 for BadSize: a size of 0 or not
    // below 4 GiB), or Step::None with 0.
    struct Opened {
        Step failed = Step::None;
        WinError code = kErrorSuccess;
    };

    MappedFile() = default;
    // The backstop; a run that checks the result calls close() itself.
    ~MappedFile() { (void)close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens (no sharing), sizes, maps and views the whole file. What was opened before a
    // failure stays held until close().
    [[nodiscard]] Opened open(const char* path);

    std::span<const std::uint8_t> bytes() const {
        return {m_view.region(), m_view.region_length()};
    }

    // Unmaps the view, closes the mapping, closes the file; returns the first failing code.
    [[nodiscard]] WinError close();

private:
    Handle m_file = kNoHandle;
    Handle m_mapping = kNoHandle;
    TrackView m_view;
};

}  // namespace talv
