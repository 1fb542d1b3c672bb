#include "script_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/level_dialogue.h"
#include "patch/text/slideshow.h"
#include "patch/text/weapon_strings.h"

namespace talv {

namespace {

// The compilers only write their windows, never read them, so a zeroed buffer stands in for
// the hackable track; the original's bytes are not needed.
bool compile_dialogue_row(const ScriptLocation& row) {
    const std::size_t area = std::size_t{4} * row.message_count + row.space;
    std::vector<std::uint8_t> buffer(area);
    const WindowPtrs window{buffer.data(), buffer.data(), row.table_address, area};
    return compile_script_file({row.section, row.table_address, row.message_count, row.space,
                                row.script_file, 0},
                               row.section, window);
}

void check_dialogue_scripts(CheckReport& report) {
    // Rows of one script follow the first level that uses it, so a script is reported in that
    // order; a script that fails is not compiled for its later rows.
    for (const ScriptLocation* row = aLevelScriptLocations; row->section != 0; ++row) {
        report.run(row->script_file, [row] { return compile_dialogue_row(*row); });
    }
}

void check_weapon_lists(CheckReport& report) {
    for (const char* path : {kWeaponStringsAnime, kWeaponStringsKelmorvin}) {
        report.run(path, [path] {
            std::vector<std::uint8_t> list(kWeaponListSize);
            return read_weapon_str_file(path, list);
        });
    }
}

// The credits table and its "Processing" flag are the patch run's: the check leaves them as
// it found them.
void check_credits(CheckReport& report) {
    report.run(kCreditsFile, [] {
        std::uint32_t saved_offsets[kCreditsLineEntries];
        std::memcpy(saved_offsets, g_aCreditsLineOffsets, sizeof saved_offsets);
        const std::uint8_t saved_verbose = g_bCreditsVerbose;
        std::vector<std::uint8_t> block(kCreditsBlockSize);
        const bool ok = read_credits_text(block);
        std::memcpy(g_aCreditsLineOffsets, saved_offsets, sizeof saved_offsets);
        g_bCreditsVerbose = saved_verbose;
        return ok;
    });
}

struct SlideShowCursors {
    std::uint8_t* table;
    std::uint8_t* pointers;
    std::uint8_t* data;
};

void check_slide_shows(CheckReport& report) {
    {
        // All ten share one buffer, as in the patch run, so their limits add up the same way.
        // A script that fails gives its room back, so the next one is checked on its own.
        const SlideShowBufferGuard release;
        for (const char* path : aIntroScripts) {
            report.run(path, [path] {
                if (g_pSlideShowBuffer == nullptr && !setup_intro_slideshow_buffer()) return false;
                const SlideShowCursors before{g_pSlideShowTable, g_pSlideShowPointers,
                                              g_pSlideShowData};
                if (read_slideshow_file(path, false)) return true;
                g_pSlideShowTable = before.table;
                g_pSlideShowPointers = before.pointers;
                g_pSlideShowData = before.data;
                return false;
            });
        }
    }
    // The IPL's own, smaller slide show; skipped when the intro already refused the script.
    report.run(kIplScript, [] {
        std::vector<std::uint8_t> room(kIplSlideShowSize);
        return read_ipl_slideshow(room);
    });
}

}  // namespace

void check_scripts(CheckReport& report) {
    check_dialogue_scripts(report);
    check_weapon_lists(report);
    check_credits(report);
    check_slide_shows(report);
}

}  // namespace talv
