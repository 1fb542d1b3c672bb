/*
 * Guards handlers with a range test on the window and a comparison of the record's check bytes.
 * Failures print one message and return false, so a caller can return the result directly.
 */
#include "handler_checks.h"

#include "common/output.h"

namespace talv {

bool handler_reaches(const char* name, std::uint32_t site, const WindowPtrs& window,
                     std::uint32_t before, std::size_t count) {
    // Tested first because the subtraction is unsigned: site 0x10 with before 0x20 would wrap to
    // 0xFFFFFFF0.
    if (site < before || !window.contains(site - before, count)) {
        out_printf("%s - The patch at 0x%08x lies outside its window!\nAborting!\n", name, site);
        return false;
    }
    return true;
}

bool handler_mismatch(const char* name, std::uint32_t site) {
    out_printf("%s - The patch at 0x%08x doesn't match!\nAborting!\n", name, site);
    return false;
}

bool handler_matches(const char* name, const PatchRecord& record, const WindowPtrs& window) {
    return check_bytes_match(record, window) || handler_mismatch(name, record.ram_offset);
}

bool open_handler(const char* name, const PatchRecord& record, const WindowPtrs& window,
                  std::size_t count) {
    // The range test goes first, and its failure skips the comparison, so only one message
    // appears.
    return handler_reaches(name, record.ram_offset, window, 0, count) &&
           handler_matches(name, record, window);
}

}  // namespace talv
