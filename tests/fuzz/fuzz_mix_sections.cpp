// Fuzzes the MIX section-list reader over a whole fuzzed file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/output.h"
#include "mix/frames/mix_sections.h"
#include "mix/frames/video_formats.h"

// Reads a section list from arbitrary bytes and aborts if the result breaks a rule: a refusal
// prints its one message, while a success prints nothing and gives offsets that agree with each
// other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::vector<std::uint8_t> mix(input, input + size);
    talv::OutputCapture capture;
    talv::MixSectionList list;
    if (!talv::read_mix_section_list(mix, "1st", list)) {
        if (capture.text() != "Section list of 1st MIX file runs past the end of the file!\nAborting!\n") {
            std::abort();
        }
        return 0;
    }
    // data_start must be list_end rounded up to a multiple of 2048: 2048 stays 2048, and 2052
    // gives 4096.
    if (!capture.text().empty() || list.list_end > mix.size() || list.list_end < 56 ||
        (list.list_end - 52) % 4 != 0 || list.data_start % 2048 != 0 ||
        list.data_start < list.list_end || list.data_start - list.list_end >= 2048 ||
        list.frames < 0 || static_cast<std::size_t>(list.frames) > (list.list_end - 56) / 4) {
        std::abort();
    }
    for (std::int32_t i = 0; i <= list.frames; ++i) {
        talv::MixFrameSections sections;
        const bool inside = talv::read_mix_frame_sections(mix, i, sections);
        // Entry i needs 64 + 12 * i bytes of file, so entry 1 needs 76; the reader must accept it
        // exactly when they exist.
        if (inside != (52 + 12 * static_cast<std::size_t>(i) + 12 <= mix.size())) std::abort();
    }
    return 0;
}
