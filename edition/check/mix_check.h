// The input check's share of the remix: every MIX file the mode reads opened and walked frame
// by frame with the remix's own checks (mix/check.h), writing nothing.
#pragma once

#include <cstdint>

#include "edition/check/check_report.h"
#include "edition/check/original_view.h"

namespace talv {

// mix_mode 0, 1 or 2 as -m0/-m1/-m2. Without the original track (it could not be opened) the
// MIX files are only opened: their frames cannot be merged without the videos. Returns where
// the videos placed in the old video area end, as the check placed its rows (a remix of the
// same MIX files places them alike); kOldVideoAreaStart when it placed none.
[[nodiscard]] std::uint32_t check_mix_files(CheckReport& report, int mix_mode,
                                            const OriginalView& original);

}  // namespace talv
