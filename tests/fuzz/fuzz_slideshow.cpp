// Arbitrary bytes as a slide-show script. Even first byte: the IPL use, into exactly 512 guarded
// bytes. Odd: the intro handler, with the input as "text/intro_s0.txt" and the other nine
// scripts empty, into a guarded window ending right after the 0x20000-byte image.
#include "common/byte_order.h"
#include "patch/driver/patch_record.h"
#include "patch/handlers.h"
#include "patch/patch_run.h"
#include "patch/text/slideshow.h"
#include "text_fuzz_support.h"

using namespace talv;

namespace {

const std::uint8_t kBom[3] = {0xEF, 0xBB, 0xBF};

void write_empty_intro_scripts() {
    static bool written = false;
    if (written) return;
    for (int k = 1; k < 10; ++k) {
        const std::string path = "text/intro_s" + std::to_string(k) + ".txt";
        fuzz::write_script(path.c_str(), kBom, 3);
    }
    written = true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::make_fuzzer_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::enter_work_folder();
    PatchRun run;
    OutputCapture capture;
    bool ok = false;
    if ((data[0] & 1) == 0) {
        fuzz::write_script("text/intro_s1.txt", data + 1, size - 1);
        fuzz::Guarded ipl(kIplSlideShowSize, 0xEE);
        ok = read_ipl_slideshow(run, {ipl.data(), ipl.size()});
        ipl.check(capture.text());
        if (!ok) {
            for (std::size_t i = 0; i < ipl.size(); ++i) {
                if (ipl.data()[i] != 0xEE) fuzz::fail("a failed IPL compile copied bytes");
            }
        }
        if (ok != (run.nTextStringGroups == 1)) fuzz::fail("counter does not match the result");
    } else {
        write_empty_intro_scripts();
        fuzz::write_script("text/intro_s0.txt", data + 1, size - 1);
        static fuzz::Guarded image(kIntroSlideShowSize, 0xEE);
        static std::vector<std::uint8_t> original(kIntroSlideShowSize, 0);
        const WindowPtrs window{original.data(), image.data(), kIntroSlideShowRam, kIntroSlideShowSize};
        ok = read_intro_slideshow(run, patch_handler(0, 0, 0, read_intro_slideshow), window);
        image.check(capture.text());
        if (ok != (run.nTextStringGroups == 10)) fuzz::fail("counter does not match the result");
        if (ok) {
            // The script table's first entry points at the pointer table, whose entries point into
            // the data area.
            const std::uint32_t first = get_le32(image.data());
            if (first != kIntroSlideShowRam + 0x40) fuzz::fail("script table entry 0 is wrong");
        }
    }
    if (run.slideshow.pSlideShowBuffer != nullptr) fuzz::fail("buffer left allocated");
    fuzz::check_messages(ok, capture.text());
    return 0;
}
