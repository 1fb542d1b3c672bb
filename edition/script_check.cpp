#include "script_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/output.h"
#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/level_dialogue.h"
#include "patch/text/script_errors.h"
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
        report.run_script(row->script_file, run.tokenizer,
                          [&run, row] { return compile_dialogue_row(run, *row); });
    }
}

void check_weapon_lists(CheckReport& report, PatchRun& run) {
    for (const char* path : {kWeaponStringsAnime, kWeaponStringsKelmorvin}) {
        report.run_script(path, run.tokenizer, [&run, path] {
            std::vector<std::uint8_t> list(kWeaponListSize);
            return read_weapon_str_file(run, path, list);
        });
    }
}

void check_credits(CheckReport& report, PatchRun& run) {
    report.run_script(kCreditsFile, run.tokenizer, [&run] {
        std::vector<std::uint8_t> block(kCreditsBlockSize);
        return read_credits_text(run, block);
    });
}

// Goes on after every error without a word: only the counts are wanted.
class QuietSink : public ScriptIssueSink {
public:
    void issue(const ScriptTokenizer&, ScriptIssue, const std::uint8_t*) override {}
    void masked_number(const ScriptTokenizer&, const char*, std::uint64_t, std::uint32_t) override {}
};

struct SlideShowShare {
    int messages;
    std::size_t bytes;  // message data
    bool whole;         // false when the buffer or table filled first
};

// One script compiled alone into a fresh intro buffer, on a run of its own.
SlideShowShare measure_slideshow(const char* path) {
    PatchRun scratch;
    QuietSink quiet;
    OutputCapture silence;
    SlideShowImage& image = scratch.slideshow;
    const SlideShowBufferGuard release(image);
    if (!setup_intro_slideshow_buffer(image)) return {0, 0, false};
    const std::uint8_t* const pointers = image.pSlideShowPointers;
    const std::uint8_t* const data = image.pSlideShowData;
    scratch.tokenizer.pIssueSink = &quiet;
    const bool whole = read_slideshow_file(scratch, path, false);
    return {static_cast<int>((image.pSlideShowPointers - pointers) / 4),
            static_cast<std::size_t>(image.pSlideShowData - data), whole};
}

// The ten share one buffer, so the one that runs out is only the last to ask: each file's share.
std::string slideshow_shares_hint() {
    std::string hint = "  hint: the ten slide shows share " + std::to_string(kIntroSlideShowMessages) +
                       " messages and " + std::to_string(kIntroSlideShowSize - kIntroSlideShowDataAt) +
                       " bytes of message data; the file named is the one that found them used up.\n";
    for (const char* path : aIntroScripts) {
        const SlideShowShare share = measure_slideshow(path);
        hint += "  hint:   " + std::string(path) + ": " + std::to_string(share.messages) +
                (share.whole ? "" : "+") + " messages, " + std::to_string(share.bytes) + " bytes\n";
    }
    return hint;
}

std::string ipl_share_hint() {
    const SlideShowShare share = measure_slideshow(kIplScript);
    return "  hint: " + std::string(kIplScript) + " is also built alone for the IPL area, which holds " +
           std::to_string(kIplSlideShowMessages) + " messages and " +
           std::to_string(kIplSlideShowSize - kIplSlideShowDataAt) + " bytes of message data; it has " +
           std::to_string(share.messages) + " messages and " + std::to_string(share.bytes) + " bytes.\n";
}

void check_slide_shows(CheckReport& report, PatchRun& run) {
    const char* full = nullptr;
    {
        // All ten share one buffer, as in the patch run, so their limits add up the same way.
        // A script that fails gives its room back, so the next one is checked on its own.
        SlideShowImage& image = run.slideshow;
        const SlideShowBufferGuard release(image);
        for (const char* path : aIntroScripts) {
            report.run_script(path, run.tokenizer, [&run, &image, path] {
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
            if (full == nullptr && report.slideshow_full(path)) full = path;
        }
    }
    if (full != nullptr) report.add_hint(full, slideshow_shares_hint());
    // The IPL's own, smaller slide show; skipped when the intro already refused the script.
    const bool failed_before = report.failed(kIplScript);
    report.run_script(kIplScript, run.tokenizer, [&run] {
        std::vector<std::uint8_t> room(kIplSlideShowSize);
        return read_ipl_slideshow(run, room);
    });
    if (!failed_before && report.slideshow_full(kIplScript)) report.add_hint(kIplScript, ipl_share_hint());
}

}  // namespace

void check_scripts(CheckReport& report, PatchRun& run) {
    check_dialogue_scripts(report, run);
    check_weapon_lists(report, run);
    check_credits(report, run);
    check_slide_shows(report, run);
}

}  // namespace talv
