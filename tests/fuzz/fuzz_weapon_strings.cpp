// Arbitrary bytes as a weapon list, compiled into exactly 760 guarded bytes; byte 18 of every
// record keeps its value.
#include "patch/patch_run.h"
#include "patch/text/weapon_strings.h"
#include "text_fuzz_support.h"

using namespace talv;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::make_fuzzer_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_work_folder();
    PatchRun run;
    fuzz::write_script(kWeaponStringsAnime, data, size);
    // The fill 0xEE differs from the 0xA5 guard bytes, and any record byte the compiler leaves
    // alone still shows it.
    fuzz::Guarded list(kWeaponListSize, 0xEE);
    OutputCapture capture;
    const bool ok = read_weapon_str_file(run, kWeaponStringsAnime, {list.data(), list.size()});
    list.check(capture.text());
    // Runs after a failed compile too. With 19-byte records, record 2 is checked at 2 * 19 + 18 =
    // 56 and the last at 759.
    for (std::size_t n = 0; n < kWeaponRecords; ++n) {
        if (list.data()[n * kWeaponRecordSize + 18] != 0xEE) fuzz::fail("byte 18 of a record changed");
    }
    // A success must leave the group count at 1, a failure at anything else.
    if (ok != (run.nTextStringGroups == 1)) fuzz::fail("counter does not match the result");
    fuzz::check_messages(ok, capture.text());
    return 0;
}
