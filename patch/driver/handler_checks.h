// The checks a handler opens with, before it reads a file or writes a byte. Each failure is
// printed with the handler's name and the patch's address, and the handler stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "patch_record.h"

namespace talv {

// True when the count bytes from site - before lie inside the window; otherwise prints that
// the patch at site lies outside its window.
[[nodiscard]] bool handler_reaches(const char* name, std::uint32_t site, const WindowPtrs& window,
                                   std::uint32_t before, std::size_t count);

// Prints that the patch at site doesn't match; always false.
[[nodiscard]] bool handler_mismatch(const char* name, std::uint32_t site);

// True when the original holds the record's check bytes (see check_bytes_match); otherwise
// prints the mismatch.
[[nodiscard]] bool handler_matches(const char* name, const PatchRecord& record,
                                   const WindowPtrs& window);

// Both, for a handler that writes count bytes from its record's address.
[[nodiscard]] bool open_handler(const char* name, const PatchRecord& record,
                                const WindowPtrs& window, std::size_t count);

}  // namespace talv
