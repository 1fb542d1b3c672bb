// The original track held read-only for the input check: opened and mapped through the seam
// (share mode 0, so nothing else may hold it meanwhile), released on every way out.
#pragma once

#include "common/platform.h"

namespace talv {

class OriginalView {
public:
    OriginalView() = default;
    ~OriginalView() { close(); }
    OriginalView(const OriginalView&) = delete;
    OriginalView& operator=(const OriginalView&) = delete;

    // Opens "../english-cd/talvoren02.iso.original" and maps it whole, read-only.
    [[nodiscard]] WinError open();
    void close();

    bool is_open() const { return m_mapping != kNoHandle; }
    Handle mapping() const { return m_mapping; }

private:
    Handle m_file = kNoHandle;
    Handle m_mapping = kNoHandle;
};

}  // namespace talv
