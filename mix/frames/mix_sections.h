// The section list of a MIX file: its frame count and where its frame data starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace talv {

struct MixSectionList {
    std::int32_t frames = 0;      // N: type-3 entries before the first type-5 entry
    std::size_t data_start = 0;   // D: first sector boundary after the type-5 entry
    std::size_t list_end = 0;     // offset just after the type-5 entry
};

// Reads the list of `mix`. `which` is "1st" or "2nd", for the message. Returns false, with
// one message printed, when the list reaches the end of the file without a type-5 entry.
[[nodiscard]] bool read_mix_section_list(std::span<const std::uint8_t> mix, const char* which,
                                         MixSectionList& list);

// The three (size, type) entries of MIX frame `index`.
struct MixFrameSections {
    std::uint16_t size[3];
    std::uint16_t type[3];
};

// Reads frame `index`'s entries at 52 + 12 * index; false (no message) if they lie past the file.
[[nodiscard]] bool read_mix_frame_sections(std::span<const std::uint8_t> mix, std::int32_t index,
                                           MixFrameSections& sections);

}  // namespace talv
