/*
 * Handlers that put pictures into the hackable view at the place their patch record names. Each
 * one checks its room and the bytes it expects before its first write, so a refusal there leaves
 * the view as it was. Two load their picture from a file; the cursor and font handler uses
 * built-in blocks and needs none.
 */
#include "graphics.h"

#include <cstring>

#include "binary_file.h"
#include "patch/driver/handler_checks.h"
#include "patch/handlers.h"
#include "picture_blocks.h"

namespace talv {

bool read_titlescreen_file(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!open_handler("read_titlescreen_file", record, window, kTitleScreenCapacity)) return false;
    return load_binary_file(run, window.hack(record.ram_offset), kTitleScreenCapacity,
                            kTitleScreenPath);
}

bool hack_cursor_and_font(PatchRun&, const PatchRecord& record, const WindowPtrs& window) {
    static constexpr char kName[] = "hack_cursor_and_font";
    const std::uint32_t site = record.ram_offset;
    if (!handler_reaches(kName, site, window, 0, kCursorFontAreaSize)) return false;
    if (!check_bytes_match(record, window) || !original_holds(window, cursor_font_check(site))) {
        return handler_mismatch(kName, site);
    }
    // Clearing has to come first: both blocks lie inside the cleared area, at 0x40 and 0x240 of
    // its 0x4000 bytes.
    std::memset(window.hack(site), 0, kCursorFontAreaSize);
    std::memcpy(window.hack(site + kCursorFontBlock1At), aCursorFontBlock1.data(),
                aCursorFontBlock1.size());
    std::memcpy(window.hack(site + kCursorFontBlock2At), aCursorFontBlock2.data(),
                aCursorFontBlock2.size());
    return true;
}

bool read_zone_subtitles_file(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    static constexpr char kName[] = "read_zone_subtitles_file";
    const std::uint32_t site = record.ram_offset;
    // The range starts before the site. For a site at 0x5000 it runs from the palette at 0x4EE0 to
    // 0x8F00, 0x4020 bytes in all.
    if (!handler_reaches(kName, site, window, kZonePaletteBefore,
                         kZonePaletteBefore + kZoneSubtitlesCapacity) ||
        !handler_matches(kName, record, window)) {
        return false;
    }
    // The file comes before the built-in map and palette, so a failed load leaves those two
    // unwritten as well.
    if (!load_binary_file(run, window.hack(site), kZoneSubtitlesCapacity, kZoneSubtitlesPath)) {
        return false;
    }
    std::memcpy(window.hack(site - kZoneMapBefore), aZoneSubtitleMap.data(),
                aZoneSubtitleMap.size());
    std::memcpy(window.hack(site - kZonePaletteBefore), aZoneSubtitlePalette.data(),
                aZoneSubtitlePalette.size());
    return true;
}

}  // namespace talv
