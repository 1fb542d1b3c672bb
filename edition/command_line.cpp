#include "edition/command_line.h"

#include <optional>

#include "common/output.h"
#include "common/platform.h"
#include "edition/dump/chd_dump.h"
#include "edition/edition_log.h"
#include "edition/edition_run.h"
#include "edition/run/edition_options.h"
#include "edition/run/failure_words.h"
#include "edition/run/held_original.h"

namespace talv {

namespace {

void print_banner() { out_printf("Talvoren English Edition v%s\n\n", TALV_KIT_VERSION); }

// A CHD to read or to make needs chdman: asked before anything is written, the log included.
StepResult refuse_without_chdman(const EditionOptions& options) {
    const bool reads_chd = names_chd(options.disc);
    if ((!reads_chd && !options.make_chd) || chdman_on_path()) return {};
    print_banner();
    say_chdman_missing(reads_chd ? "the dump in a CHD cannot be read"
                                 : "the English disc's CHD cannot be made");
    out_printf("\nEnglish edition NOT built: chdman is not on the PATH; nothing was written.\n");
    return {-1, "chdman is not on the PATH"};
}

}  // namespace

int edition_main_hooked(int argc, const char* const* argv, const EditionHooks& hooks) {
    const ParsedOptions parsed = read_edition_options(argc, argv);
    if (parsed.verdict != OptionsVerdict::Run) {
        // Nothing is touched, not even the log.
        print_banner();
        if (parsed.verdict == OptionsVerdict::Unknown) {
            out_printf("Unknown option \"%s\"!\n\n", parsed.unknown.c_str());
        }
        if (parsed.verdict == OptionsVerdict::NoDump) {
            out_printf("Option \"-disc\" needs the cue sheet of your dump after it, as in "
                       "\"-disc ../dump/game.cue\"!\n\n");
        }
        if (parsed.verdict == OptionsVerdict::ChdWithoutDisc) {
            out_printf("Option \"-chd\" needs \"-disc\": the CHD is made of the English disc, "
                       "which a run from your dump writes!\n\n");
        }
        if (parsed.verdict == OptionsVerdict::ChdWithCheck) {
            out_printf("Options \"-check\" and \"-chd\" cannot be given together: a check "
                       "writes no disc to make the CHD from!\n\n");
        }
        if (parsed.verdict == OptionsVerdict::Conflict) {
            out_printf("Options \"-check\" and \"-xdelta\" cannot be given together: a check "
                       "writes no track to make the patch from!\n\n");
        }
        print_edition_usage();
        return parsed.verdict == OptionsVerdict::Help ? 0 : -1;
    }
    if (StepResult missing = refuse_without_chdman(parsed.options); missing.stopped()) {
        return missing.exit_code;
    }
    // Ctrl-C from here on only tells the steps to stop, so each removes what it made and the
    // run ends with its words and kErrorCancelled.
    const InterruptCatcher interrupt;
    // Held before any file is made, the log included, and until the run ends; a -disc run
    // takes it from the dump first, and holds the dump meanwhile.
    std::optional<HeldOriginal> held;
    if (parsed.options.disc.empty()) {
        held.emplace();
    } else {
        held.emplace(HeldOriginal::Later{});
    }
    HeldOriginal& original = *held;
    if (original.held_elsewhere()) {
        // Refused at once, and without a log: the one there is the other run's.
        print_banner();
        return run_edition(parsed.options, original, hooks);
    }
    EditionLog log(original.file());
    print_banner();
    log.note_if_missing();
    return log.finish(run_edition(parsed.options, original, hooks));
}

int edition_main(int argc, const char* const* argv) { return edition_main_hooked(argc, argv, {}); }

void hold_sole_console(std::FILE* in) {
    if (!platform().sole_console_process()) return;
    out_printf("Press Enter to close this window.\n");
    (void)std::getc(in);  // Enter, or the end of input
}

}  // namespace talv
