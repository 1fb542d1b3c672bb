// The original track held read-only for the input check: opened and mapped through the seam
// (share mode 0, so nothing else may hold it meanwhile), released on every way out. The check
// maps its videos from mapping() itself.
#pragma once

#include "common/mapped_file.h"
#include "common/platform.h"

namespace talv {

class OriginalView {
public:
    // Opens "../english-cd/talvoren02.iso.original" and maps it whole, read-only; on failure
    // nothing stays held. With `original` (talv-edition's hold of it) that file is mapped instead
    // and stays open.
    [[nodiscard]] WinError open(Handle original = kNoHandle);
    // Read-only handles: a failed close loses nothing, and there is no caller to tell.
    void close() { (void)m_track.close(); }

    bool is_open() const { return m_track.is_mapped(); }
    Handle mapping() const { return m_track.mapping(); }

private:
    MappedFile m_track;
};

}  // namespace talv
