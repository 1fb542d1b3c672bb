/*
 * Runs the script compiles and, where a slide show ran out of room, attaches a hint that sets the
 * room there is against what the scripts use. The compiles come first, since a hint is added to
 * the last message the report kept for its file.
 */
#include "edition/check/script_check.h"

#include <string>

namespace talv {

namespace {

// The ten share one buffer, so the one that runs out is only the last to ask: each file's share.
std::string slideshow_shares_hint() {
    const SlideShowRoom room = intro_slideshow_room();
    std::string hint = "  hint: the ten slide shows share " + std::to_string(room.messages) +
                       " messages and " + std::to_string(room.bytes) +
                       " bytes of message data; the file named is the one that found them used up.\n";
    for (const char* path : intro_slideshow_scripts()) {
        const SlideShowShare share = measure_slideshow(path);
        // A script that could not be measured whole gets a "+" after its count: 40 messages
        // counted so far print as "40+ messages", a lower bound.
        hint += "  hint:   " + std::string(path) + ": " + std::to_string(share.messages) +
                (share.whole ? "" : "+") + " messages, " + std::to_string(share.bytes) + " bytes\n";
    }
    return hint;
}

std::string ipl_share_hint() {
    const char* const path = ipl_slideshow_script();
    const SlideShowRoom room = ipl_slideshow_room();
    const SlideShowShare share = measure_slideshow(path);
    return "  hint: " + std::string(path) + " is also built alone for the IPL area, which holds " +
           std::to_string(room.messages) + " messages and " + std::to_string(room.bytes) +
           " bytes of message data; it has " + std::to_string(share.messages) + " messages and " +
           std::to_string(share.bytes) + " bytes.\n";
}

}  // namespace

void check_scripts(CheckReport& report, const PatchOptions& options) {
    const SlideShowFindings found = check_all_scripts(report, options);
    // The finding is itself the path of the script to hint at, null when the shared buffer
    // sufficed.
    if (found.intro_full != nullptr) report.add_hint(found.intro_full, slideshow_shares_hint());
    if (found.ipl_full) report.add_hint(ipl_slideshow_script(), ipl_share_hint());
}

}  // namespace talv
