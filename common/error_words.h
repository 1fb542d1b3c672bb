// Plain words for the codes seam calls return: the one table every message that words a code
// takes them from.
#pragma once

#include <string>

#include "win_error.h"

namespace talv {

// "error 2: a file is missing" on POSIX, "Windows error 2: a file is missing" on Windows, for
// every code a seam call can return; other Windows codes are given by number alone. A code of
// the errno range (is_errno_code) is "errno N: " and the system's own words for it.
[[nodiscard]] std::string error_words(WinError code);

// The table's words alone (nullptr for a code that has none). Safe in a signal handler.
[[nodiscard]] const char* error_code_words(WinError code);

}  // namespace talv
