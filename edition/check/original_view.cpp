/*
 * Maps the original track from a handle the caller already holds, or by its own path without one,
 * closing after any failed step.
 */
#include "edition/check/original_view.h"

#include "common/track_pair.h"

namespace talv {

WinError OriginalView::open(Handle original) {
    const MappedFile::Opened opened = original != kNoHandle
                                          ? m_track.open_held_mapping(original)
                                          : m_track.open_mapping(kOriginalTrackPath);
    if (opened.failed != MappedFile::Step::None) close();
    return opened.code;
}

}  // namespace talv
