#include "script_check.h"

#include <cstdint>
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
bool compile_dialogue_row(PatchRun& run, const ScriptLocation& row) {
    const std::size_t area = std::size_t{4} * row.message_count + row.space;
    std::vector<std::uint8_t> buffer(area);
    const WindowPtrs window{buffer.data(), buffer.data(), row.table_address, area};
    return compile_script_file(run,
                               {row.section, row.table_address, row.message_count, row.space,
                                row.script_file, 0},
                               row.section, window);
}

void check_dialogue_scripts(CheckReport& report, PatchRun& run) {
    // Rows of one script follow the first level that uses it, so a script is reported in that
    // order; a script that fails is not compiled for its later rows.
    for (const ScriptLocation* row = aLevelScriptLocations; row->section != 0; ++row) {
        report.run(row->script_file, [&run, row] { return compile_dialogue_row(run, *row); });
    }
}

void check_weapon_lists(CheckReport& report, PatchRun& run) {
    for (const char* path : {kWeaponStringsAnime, kWeaponStringsKelmorvin}) {
        report.run(path, [&run, path] {
            std::vector<std::uint8_t> list(kWeaponListSize);
            return read_weapon_str_file(run, path, list);
        });
    }
}

void check_credits(CheckReport& report, PatchRun& run) {
    report.run(kCreditsFile, [&run] {
        std::vector<std::uint8_t> block(kCreditsBlockSize);
        return read_credits_text(run, block);
    });
}

void check_slide_shows(CheckReport& report, PatchRun& run) {
    {
        // All ten share one buffer, as in the patch run, so their limits add up the same way.
        // A script that fails gives its room back, so the next one is checked on its own.
        SlideShowImage& image = run.slideshow;
        const SlideShowBufferGuard release(image);
        for (const char* path : aIntroScripts) {
            report.run(path, [&run, &image, path] {
                if (image.pSlideShowBuffer == nullptr && !setup_intro_slideshow_buffer(image)) {
                    return false;
                }
                std::uint8_t* const table = image.pSlideShowTable;
                std::uint8_t* const pointers = image.pSlideShowPointers;
                std::uint8_t* const data = image.pSlideShowData;
                if (read_slideshow_file(run, path, false)) return true;
                image.pSlideShowTable = table;
                image.pSlideShowPointers = pointers;
                image.pSlideShowData = data;
                return false;
            });
        }
    }
    // The IPL's own, smaller slide show; skipped when the intro already refused the script.
    report.run(kIplScript, [&run] {
        std::vector<std::uint8_t> room(kIplSlideShowSize);
        return read_ipl_slideshow(run, room);
    });
}

}  // namespace

void check_scripts(CheckReport& report, PatchRun& run) {
    check_dialogue_scripts(report, run);
    check_weapon_lists(report, run);
    check_credits(report, run);
    check_slide_shows(report, run);
}

}  // namespace talv
