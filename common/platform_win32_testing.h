// What the Win32 backend lets its tests reach (only its build has these).
#pragma once

#include <string>
#include <string_view>

namespace talv {

// The characters write_console hands the console for text, UTF-8: each "\n" as CR LF, and a
// character cut at the end kept in pending, put before the next text.
[[nodiscard]] std::wstring console_characters(std::string& pending, std::string_view text);

}  // namespace talv
