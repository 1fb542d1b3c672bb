// Arbitrary bytes as a dialogue script, compiled into a small section window whose table and
// space come from the first two input bytes; nothing outside them may change.
#include "patch/patch_run.h"
#include "patch/text/dialogue_script.h"
#include "text_fuzz_support.h"

using namespace talv;

// Turns each input into a dialogue script plus the shape of the section it must fit, runs
// compile_script_file on it, and checks that only the table and its space changed. Paths are made
// absolute first, because every input enters the work folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::make_fuzzer_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    fuzz::enter_work_folder();
    PatchRun run;
    run.options.bHam = data[0] >> 7;
    const std::uint32_t count = data[0] & 0x0F;
    const std::uint32_t space = data[1];
    fuzz::write_script("text/script_f.txt", data + 2, size - 2);

    constexpr std::uint32_t kTable = 0x20;
    // Sized for the largest table and space: 32 + 60 + 255 + 32 = 379 bytes. Smaller values leave
    // more filler that must stay 0xEE.
    constexpr std::size_t kWindow = kTable + 4 * 15 + 255 + 0x20;
    fuzz::Guarded section(kWindow, 0xEE);
    std::vector<std::uint8_t> original(kWindow, 0);
    const WindowPtrs window{original.data(), section.data(), 0, kWindow};
    OutputCapture capture;
    const bool ok = compile_script_file(run, {0x1269A000, kTable, count, space, "text/script_f.txt", 1},
                                        0x1269A000, window);
    section.check(capture.text());
    // With count 2 and space 10 the area is 32 + 8 + 10, so bytes 32 to 49 may change and byte 50
    // may not.
    const std::uint32_t area_end = kTable + 4 * count + space;
    for (std::size_t i = 0; i < kWindow; ++i) {
        if ((i < kTable || i >= area_end) && section.data()[i] != 0xEE) {
            fuzz::fail("byte outside the table and space changed", capture.text());
        }
    }
    if (ok && run.nTextStringGroups != 1) fuzz::fail("success not counted once");
    if (!ok && run.nTextStringGroups != 0) fuzz::fail("failure counted");
    fuzz::check_messages(ok, capture.text());
    return 0;
}
