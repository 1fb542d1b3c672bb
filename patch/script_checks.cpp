// The input check's compiles of every script, each as the patch run compiles it, into heap
// buffers instead of the hackable track, with the check's sink set for the compile alone.
#include <cstdint>
#include <vector>

#include "common/output.h"
#include "patch/check.h"
#include "patch/patch_run.h"
#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/level_dialogue.h"
#include "patch/text/slideshow.h"
#include "patch/text/weapon_strings.h"

namespace talv {

namespace {

// The sink is the report's for one compile: the run's tokenizer never keeps it past it.
class SinkSet {
public:
    SinkSet(ScriptTokenizer& tokenizer, ScriptIssueSink& sink) : m_tokenizer(tokenizer) {
        m_tokenizer.pIssueSink = &sink;
    }
    ~SinkSet() { m_tokenizer.pIssueSink = nullptr; }
    SinkSet(const SinkSet&) = delete;
    SinkSet& operator=(const SinkSet&) = delete;

private:
    ScriptTokenizer& m_tokenizer;
};

void run_script(ScriptReport& report, PatchRun& run, const char* file,
                const std::function<bool()>& compile) {
    report.run_script(file, [&run, &compile](ScriptIssueSink& sink) {
        const SinkSet set(run.tokenizer, sink);
        return compile();
    });
}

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

void check_dialogue_scripts(ScriptReport& report, PatchRun& run) {
    // Rows of one script follow the first level that uses it, so a script is reported in that
    // order; a script that fails is not compiled for its later rows.
    for (const ScriptLocation* row = aLevelScriptLocations; row->section != 0; ++row) {
        run_script(report, run, row->script_file, [&run, row] { return compile_dialogue_row(run, *row); });
    }
}

void check_weapon_lists(ScriptReport& report, PatchRun& run) {
    for (const char* path : {kWeaponStringsAnime, kWeaponStringsKelmorvin}) {
        run_script(report, run, path, [&run, path] {
            std::vector<std::uint8_t> list(kWeaponListSize);
            return read_weapon_str_file(run, path, list);
        });
    }
}

void check_credits(ScriptReport& report, PatchRun& run) {
    run_script(report, run, kCreditsFile, [&run] {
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

// All ten share one buffer, as in the patch run, so their limits add up the same way. A
// script that fails gives its room back, so the next one is checked on its own. Returns the
// first that found the room used up.
const char* check_intro_slideshows(ScriptReport& report, PatchRun& run) {
    const char* full = nullptr;
    SlideShowImage& image = run.slideshow;
    const SlideShowBufferGuard release(image);
    for (const char* path : aIntroScripts) {
        run_script(report, run, path, [&run, &image, path] {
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
    return full;
}

// The IPL's own, smaller slide show; skipped when the intro already refused the script.
bool check_ipl_slideshow(ScriptReport& report, PatchRun& run) {
    const bool failed_before = report.failed(kIplScript);
    run_script(report, run, kIplScript, [&run] {
        std::vector<std::uint8_t> room(kIplSlideShowSize);
        return read_ipl_slideshow(run, room);
    });
    return !failed_before && report.slideshow_full(kIplScript);
}

}  // namespace

SlideShowFindings check_all_scripts(ScriptReport& report, const PatchOptions& options) {
    // The compilers count and keep their tables in this run, never in the real one.
    PatchRun run(options, TrackPaths{});
    check_dialogue_scripts(report, run);
    check_weapon_lists(report, run);
    check_credits(report, run);
    SlideShowFindings found;
    found.intro_full = check_intro_slideshows(report, run);
    found.ipl_full = check_ipl_slideshow(report, run);
    return found;
}

SlideShowRoom intro_slideshow_room() {
    return {kIntroSlideShowMessages, kIntroSlideShowSize - kIntroSlideShowDataAt};
}

SlideShowRoom ipl_slideshow_room() {
    return {kIplSlideShowMessages, kIplSlideShowSize - kIplSlideShowDataAt};
}

std::span<const char* const> intro_slideshow_scripts() { return aIntroScripts; }

const char* ipl_slideshow_script() { return kIplScript; }

SlideShowShare measure_slideshow(const char* path) {
    PatchRun scratch;
    QuietSink quiet;
    OutputCapture silence;
    SlideShowImage& image = scratch.slideshow;
    const SlideShowBufferGuard release(image);
    if (!setup_intro_slideshow_buffer(image)) return {0, 0, false};
    const std::uint8_t* const pointers = image.pSlideShowPointers;
    const std::uint8_t* const data = image.pSlideShowData;
    const SinkSet set(scratch.tokenizer, quiet);
    const bool whole = read_slideshow_file(scratch, path, false);
    return {static_cast<int>((image.pSlideShowPointers - pointers) / 4),
            static_cast<std::size_t>(image.pSlideShowData - data), whole};
}

}  // namespace talv
