// The input check's share of the picture placements and the IPL pass: every picture file and
// the IPL patch present, a regular file, and within the room talv-patch gives it.
#pragma once

#include "edition/check/check_report.h"

namespace talv {

void check_pictures(CheckReport& report);

}  // namespace talv
