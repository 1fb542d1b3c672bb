#include "graphics.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "binary_file.h"
#include "common/output.h"
#include "patch/driver/handlers.h"
#include "picture_blocks.h"

namespace talv {

namespace {

// Everything the handler will touch must be inside the window before it checks or writes.
bool reaches(const char* name, const PatchRecord& record, const WindowPtrs& window,
             std::uint32_t before, std::size_t count) {
    const std::uint32_t site = record.ram_offset;
    if (site < before || !window.contains(site - before, count)) {
        out_printf("%s - The patch at 0x%08x lies outside its window!\nAborting!\n", name, site);
        return false;
    }
    return true;
}

bool matches(const char* name, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_bytes_match(record, window)) {
        out_printf("%s - The patch at 0x%08x doesn't match!\nAborting!\n", name,
                   record.ram_offset);
        return false;
    }
    return true;
}

}  // namespace

bool read_titlescreen_file(const PatchRecord& record, const WindowPtrs& window) {
    static constexpr char kName[] = "read_titlescreen_file";
    if (!reaches(kName, record, window, 0, kTitleScreenCapacity)) return false;
    if (!matches(kName, record, window)) return false;
    return load_binary_file(window.hack(record.ram_offset), kTitleScreenCapacity,
                            kTitleScreenPath);
}

bool hack_cursor_and_font(const PatchRecord& record, const WindowPtrs& window) {
    static constexpr char kName[] = "hack_cursor_and_font";
    const std::uint32_t site = record.ram_offset;
    if (!reaches(kName, record, window, 0, kCursorFontAreaSize)) return false;
    const std::uint8_t* font_code = window.orig(site + kCursorFontCheckAt);
    if (!check_bytes_match(record, window) ||
        !std::equal(std::begin(aCursorFontCheck), std::end(aCursorFontCheck), font_code)) {
        out_printf("%s - The patch at 0x%08x doesn't match!\nAborting!\n", kName, site);
        return false;
    }
    std::memset(window.hack(site), 0, kCursorFontAreaSize);
    std::memcpy(window.hack(site + kCursorFontBlock1At), aCursorFontBlock1.data(),
                aCursorFontBlock1.size());
    std::memcpy(window.hack(site + kCursorFontBlock2At), aCursorFontBlock2.data(),
                aCursorFontBlock2.size());
    return true;
}

bool read_zone_subtitles_file(const PatchRecord& record, const WindowPtrs& window) {
    static constexpr char kName[] = "read_zone_subtitles_file";
    const std::uint32_t site = record.ram_offset;
    if (!reaches(kName, record, window, kZonePaletteBefore,
                 kZonePaletteBefore + kZoneSubtitlesCapacity)) {
        return false;
    }
    if (!matches(kName, record, window)) return false;
    if (!load_binary_file(window.hack(site), kZoneSubtitlesCapacity, kZoneSubtitlesPath)) {
        return false;
    }
    std::memcpy(window.hack(site - kZoneMapBefore), aZoneSubtitleMap.data(),
                aZoneSubtitleMap.size());
    std::memcpy(window.hack(site - kZonePaletteBefore), aZoneSubtitlePalette.data(),
                aZoneSubtitlePalette.size());
    return true;
}

}  // namespace talv
