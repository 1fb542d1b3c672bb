// The input check's share of the remix: every MIX file the mode reads opened and walked frame
// by frame with the remix's own checks, into a heap buffer, writing nothing.
#pragma once

#include "check_report.h"
#include "mix/driver/video_table.h"
#include "original_view.h"

namespace talv {

// mix_mode 0, 1 or 2 as -m0/-m1/-m2. Without the original track (it could not be opened) the
// MIX files are only opened: their frames cannot be merged without the videos.
void check_mix_files(CheckReport& report, int mix_mode, const OriginalView& original);

// The same, giving the old video area as the check placed its rows in it (a remix of the same
// MIX files places them alike).
void check_mix_files(CheckReport& report, int mix_mode, const OriginalView& original,
                     VideoArea& old_area);

}  // namespace talv
