#include "original_view.h"

#include "common/track_pair.h"

namespace talv {

WinError OriginalView::open() {
    close();
    Platform& os = platform();
    if (WinError code = os.open_file(kOriginalTrackPath, Access::Read, m_file)) {
        m_file = kNoHandle;
        return code;
    }
    if (WinError code = os.create_mapping(m_file, Access::Read, 0, m_mapping)) {
        m_mapping = kNoHandle;
        close();
        return code;
    }
    return kErrorSuccess;
}

void OriginalView::close() {
    Platform& os = platform();
    // Read-only handles: a failed close loses nothing, and there is no caller to tell.
    if (m_mapping != kNoHandle) (void)os.close_handle(m_mapping);
    if (m_file != kNoHandle) (void)os.close_handle(m_file);
    m_mapping = kNoHandle;
    m_file = kNoHandle;
}

}  // namespace talv
