// What talv-edition uses of talv-patch: the places of the original it compares
// (patch/checked_places.h), for the first step; the check's compiles and loads of every input
// (on a run of the check's own, into buffers of their own, writing no track), the option words
// with their defaults, and the patch run itself.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "common/track_pair.h"
#include "patch/checked_places.h"
#include "patch/driver/option_table.h"
#include "patch/patch_options.h"
#include "patch/text/script_issue_sink.h"

namespace talv {

// Where the check's compiles go: talv-edition's report of the inputs.
class ScriptReport {
public:
    virtual ~ScriptReport() = default;
    // One compile of file: `compile` runs it with `sink` hearing of every issue, and is true
    // when it passed. The report may skip it (a file that has failed already).
    virtual void run_script(const char* file,
                            const std::function<bool(ScriptIssueSink& sink)>& compile) = 0;
    [[nodiscard]] virtual bool failed(const char* file) = 0;
    // True when the file's last compile ended with the slide-show buffer or table full.
    [[nodiscard]] virtual bool slideshow_full(const char* file) const = 0;
};

// What the slide shows' compiles found, for the hints that say where their room went.
struct SlideShowFindings {
    const char* intro_full = nullptr;  // the first intro script that found the shared room used up
    bool ipl_full = false;             // the IPL's own compile of its script found its room used up
};

// The 14 dialogue scripts (once per level row that uses them), the two weapon lists, the
// credits and the ten slide shows (the intro's in one buffer, as the patch run compiles them,
// and "text/intro_s1.txt" again alone for the IPL), compiled with `options`.
[[nodiscard]] SlideShowFindings check_all_scripts(ScriptReport& report, const PatchOptions& options);

// The room of a slide-show buffer: its message pointers and its bytes of message data.
struct SlideShowRoom {
    std::size_t messages;
    std::size_t bytes;
};
[[nodiscard]] SlideShowRoom intro_slideshow_room();
[[nodiscard]] SlideShowRoom ipl_slideshow_room();
// The ten intro scripts in their order, and the one the IPL compiles alone too.
[[nodiscard]] std::span<const char* const> intro_slideshow_scripts();
[[nodiscard]] const char* ipl_slideshow_script();

// One slide-show script's share: compiled alone into a fresh intro buffer, quietly.
struct SlideShowShare {
    int messages;
    std::size_t bytes;  // message data
    bool whole;         // false when the buffer or table filled first
};
[[nodiscard]] SlideShowShare measure_slideshow(const char* path);

// Where the check's loads go: `load` prints its own message and is false on failure.
class LoadReport {
public:
    virtual ~LoadReport() = default;
    virtual void run(const char* file, const std::function<bool()>& load) = 0;
};

// Every picture the patch run places (the title screen, the zone subtitles, the names'
// palettes and characters) and the IPL patch, each by the patch's own loader with its refusals
// and messages, into a buffer of the capacity it has.
void check_pictures_and_ipl_patch(LoadReport& report);

// One patch run with these options on these tracks: banner, the passes, the summary. Returns
// the exit code.
[[nodiscard]] int run_patch(const PatchOptions& options, const TrackPaths& tracks);

}  // namespace talv
