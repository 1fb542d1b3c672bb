/*
 * Walks a MIX file's 4-byte section entries to count the pictures and locate the frame data, and
 * separately fetches the three entries of a single frame.
 */
#include "mix/frames/mix_sections.h"

#include "common/output.h"
#include "mix/frames/video_formats.h"

namespace talv {

bool read_mix_section_list(std::span<const std::uint8_t> mix, const char* which,
                           MixSectionList& list) {
    std::int32_t frames = 0;
    // Requires a whole entry to fit, so a cut-off last one is not read. The list is filled only at
    // the end entry; a failed call leaves it untouched.
    for (std::size_t entry = kMixSectionListOffset; entry + kMixSectionEntrySize <= mix.size();
         entry += kMixSectionEntrySize) {
        const std::uint16_t type = get_le16(mix.data() + entry + 2);
        if (type == kSectionListEnd) {
            list.frames = frames;
            list.list_end = entry + kMixSectionEntrySize;
            // Rounds up; a list ending exactly on a sector boundary has its data start right
            // there.
            list.data_start = (list.list_end + kSectorSize - 1) / kSectorSize * kSectorSize;
            return true;
        }
        if (type == kSectionPicture) ++frames;
    }
    out_printf("Section list of %s MIX file runs past the end of the file!\nAborting!\n", which);
    return false;
}

bool read_mix_frame_sections(std::span<const std::uint8_t> mix, std::int32_t index,
                             MixFrameSections& sections) {
    // Frame 2 gives 52 + 12 * 2 = 76. A negative index makes a huge unsigned offset, which the
    // next line rejects before it is used.
    const std::size_t at = kMixSectionListOffset + kMixFrameEntriesSize * static_cast<std::size_t>(index);
    if (index < 0 || at + kMixFrameEntriesSize > mix.size()) return false;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint8_t* entry = mix.data() + at + kMixSectionEntrySize * k;
        sections.size[k] = get_le16(entry);
        sections.type[k] = get_le16(entry + 2);
    }
    return true;
}

}  // namespace talv
