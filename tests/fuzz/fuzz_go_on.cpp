// A script compiled as the input check compiles it, going on after every error through the
// check's report, and as a build compiles it. The input is a pattern: byte 0 picks the
// compiler (dialogue script, weapon list, credits, slide show), bytes 1 and 2 a repeat count,
// and the rest, repeated that often up to 1 MB, is the script; so a few bytes make a large
// file of one shape, where a cost per error that grows with the file exceeds the run's
// -timeout. The check must fail the file exactly when the build fails, and print a bounded
// report.
#include <string>
#include <vector>

#include "common/output.h"
#include "edition/check/check_report.h"
#include "patch/patch_run.h"
#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/slideshow.h"
#include "patch/text/weapon_strings.h"
#include "text_fuzz_support.h"

using namespace talv;

namespace {

constexpr std::size_t kMostScriptBytes = 1 << 20;
constexpr char kDialoguePath[] = "text/script_f.txt";
constexpr char kSlideShowPath[] = "text/intro_s0.txt";

enum class Compiler { Dialogue, Weapons, Credits, SlideShow };

const char* path_of(Compiler compiler) {
    switch (compiler) {
    case Compiler::Dialogue: return kDialoguePath;
    case Compiler::Weapons: return kWeaponStringsAnime;
    case Compiler::Credits: return kCreditsFile;
    case Compiler::SlideShow: return kSlideShowPath;
    }
    return nullptr;
}

// One compile into buffers of its own: a build when the run's tokenizer has no sink.
bool compile(PatchRun& run, Compiler compiler) {
    switch (compiler) {
    case Compiler::Dialogue: {
        constexpr std::uint32_t kTable = 0x20;
        constexpr std::uint32_t kMessages = 3;
        constexpr std::uint32_t kSpace = 200;
        std::vector<std::uint8_t> section(kTable + 4 * kMessages + kSpace, 0);
        const WindowPtrs window{section.data(), section.data(), 0, section.size()};
        return compile_script_file(run, {0x1269A000, kTable, kMessages, kSpace, kDialoguePath, 0},
                                   0x1269A000, window);
    }
    case Compiler::Weapons: {
        std::vector<std::uint8_t> list(kWeaponListSize);
        return read_weapon_str_file(run, kWeaponStringsAnime, list);
    }
    case Compiler::Credits: {
        std::vector<std::uint8_t> block(kCreditsBlockSize);
        return read_credits_text(run, block);
    }
    case Compiler::SlideShow: {
        const SlideShowBufferGuard release(run.slideshow);
        return setup_intro_slideshow_buffer(run.slideshow) &&
               read_slideshow_file(run, kSlideShowPath, false);
    }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::make_fuzzer_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    fuzz::enter_work_folder();
    const auto compiler = static_cast<Compiler>(data[0] & 3);
    const std::size_t repeats = 1 + ((std::size_t{data[1]} << 8) | data[2]);
    const std::string unit(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string script;
    for (std::size_t i = 0; i < repeats && script.size() + unit.size() <= kMostScriptBytes; ++i) {
        script += unit;
    }
    const char* const path = path_of(compiler);
    fuzz::write_script(path, reinterpret_cast<const std::uint8_t*>(script.data()), script.size());

    bool built = false;
    {
        PatchRun run;
        OutputCapture quiet;
        built = compile(run, compiler);
    }
    PatchRun run;
    CheckReport report;
    OutputCapture quiet_check;  // nothing the compile says reaches the fuzzer's output
    report.run_script(path, [&run, compiler](ScriptIssueSink& sink) {
        run.tokenizer.pIssueSink = &sink;
        const bool passed = compile(run, compiler);
        run.tokenizer.pIssueSink = nullptr;
        return passed;
    });
    const InputCheckResult result = report.summary();
    if ((result.files_with_errors == 0) != built) {
        fuzz::fail(built ? "the check failed a script the build takes"
                         : "the check passed a script the build refuses",
                   result.text);
    }
    if (!built && result.errors < 1) fuzz::fail("a failed script counted no error", result.text);
    // Twenty messages with their hints, each line quoted once at most: the report's size does
    // not follow the number of errors.
    if (result.text.size() > 64 * 1024 + script.size()) {
        fuzz::fail("the report grew with the errors", result.text.substr(0, 4096));
    }
    return 0;
}
