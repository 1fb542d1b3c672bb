/*
 * Maps the original track and reports the outcome as an error code.
 */
#include "original_view.h"

#include "common/track_pair.h"

namespace talv {

WinError OriginalView::open() {
    const MappedFile::Opened opened = m_track.open_mapping(kOriginalTrackPath);
    // The code is already held in opened, so close() cannot disturb it.
    if (opened.failed != MappedFile::Step::None) close();
    return opened.code;
}

}  // namespace talv
