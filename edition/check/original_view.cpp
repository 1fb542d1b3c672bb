#include "edition/check/original_view.h"

#include "common/track_pair.h"

namespace talv {

WinError OriginalView::open(Handle held) {
    const MappedFile::Opened opened = held != kNoHandle ? m_track.open_held_mapping(held)
                                                        : m_track.open_mapping(kOriginalTrackPath);
    if (opened.failed != MappedFile::Step::None) close();
    return opened.code;
}

}  // namespace talv
