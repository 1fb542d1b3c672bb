// Arbitrary bytes as the credits file, compiled into exactly 3943 guarded bytes; the line table
// stays consistent with the block.
#include "patch/patch_run.h"
#include "patch/text/credits.h"
#include "text_fuzz_support.h"

using namespace talv;

// Writes each input out as the credits script, has read_credits_text compile it, then checks the
// guard bytes, the line table, the counter and the messages. Paths are made absolute once at
// start, because every input then enters the work folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::make_fuzzer_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_work_folder();
    PatchRun run;
    fuzz::write_script(kCreditsFile, data, size);
    fuzz::Guarded block(kCreditsBlockSize, 0xEE);
    OutputCapture capture;
    const bool ok = read_credits_text(run, {block.data(), block.size()});
    block.check(capture.text());
    if (ok) {
        std::size_t k = 0;
        for (; k < kCreditsLineEntries && run.aCreditsLineOffsets[k] != 0; ++k) {
            const std::uint32_t at = run.aCreditsLineOffsets[k];
            if (at >= kCreditsBlockSize) fuzz::fail("line offset outside the block");
            // A 0 entry ends the table, so at is at least 1 here and at - 1 stays inside the
            // block. Offset 1 is exempt; offset 6, say, needs a 0 at byte 5.
            if (at != 1 && block.data()[at - 1] != 0) fuzz::fail("line does not follow a 0 byte");
        }
        if (k == kCreditsLineEntries) fuzz::fail("table without its closing 0");
    }
    if (ok != (run.nTextStringGroups == 1)) fuzz::fail("counter does not match the result");
    fuzz::check_messages(ok, capture.text());
    return 0;
}
