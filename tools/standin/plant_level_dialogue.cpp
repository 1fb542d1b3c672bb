// Level sections as pass 4 expects them: the 12x12 font code with its font call and parameter
// pair, PrintSpeech's entry, the level lists' sites, and patterned code and script areas so
// that what the pass copies from the original can be told from what it writes.
#include <vector>

#include "common/byte_order.h"
#include "contributions.h"
#include "patch/driver/v810.h"
#include "patch/text/level_dialogue.h"

namespace talv::standin {

namespace {

// Patterned filler that keeps whatever earlier areas planted inside the range.
void fill_keeping_plants(TrackImage& image, std::uint32_t iso, std::uint32_t count,
                         std::uint32_t seed) {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> kept;
    const std::uint64_t end = std::uint64_t{iso} + count;
    for (const auto& [start, bytes] : image.chunks()) {
        const std::uint64_t chunk_end = std::uint64_t{start} + bytes.size();
        if (chunk_end <= iso || start >= end) continue;
        const std::uint32_t from = start > iso ? start : iso;
        const std::uint32_t to = static_cast<std::uint32_t>(chunk_end < end ? chunk_end : end);
        kept.emplace_back(from, std::vector<std::uint8_t>(bytes.begin() + (from - start),
                                                          bytes.begin() + (to - start)));
    }
    image.fill_pattern(iso, count, seed);
    for (const auto& [at, bytes] : kept) image.put(at, bytes);
}

void put_half(TrackImage& image, std::uint32_t iso, std::uint32_t half) {
    std::uint8_t bytes[2];
    put_le16(bytes, static_cast<std::uint16_t>(half));
    image.put(iso, bytes);
}

void plant_row(TrackImage& image, int row, const Level12x12FontCode& font,
               const ScriptLocation& script) {
    const std::uint32_t s = font.section;
    const std::uint32_t p = s + font.print_speech;  // ISO offset of PrintSpeech
    fill_keeping_plants(image, p, kCodeAreaSize, 0x1000u + static_cast<std::uint32_t>(row));
    fill_keeping_plants(image, s + script.table_address, kScriptAreaRestore,
                        0x2000u + static_cast<std::uint32_t>(row));

    image.put(p, {0x63, 0xA4, 0xD0, 0xFF});  // PrintSpeech's first instruction
    image.put(p + 0x814, {0x1F, 0x18});      // end of the font code
    std::uint8_t jump[4];
    put_v810_word(jump, v810_jal(font.font_call, font.print_speech + 0x7E4));
    image.put(p + 0x7E4, jump);
    // The pair adds the sign-extended low half, so the high half carries the rounding.
    put_half(image, p + 0x7CC, (font.font_parameter + 0x8000u) >> 16);
    put_half(image, p + 0x7D0, font.font_parameter & 0xFFFFu);
}

void plant_level_list(TrackImage& image, std::uint32_t section, const PatchRecord* list) {
    for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
        image.put(section + record->ram_offset, {record->check[0], record->check[1]});
    }
}

}  // namespace

void plant_level_dialogue(TrackImage& original, const WorkFolder&) {
    for (int row = 0; aLevel12x12FontCode[row].section != 0; ++row) {
        plant_row(original, row, aLevel12x12FontCode[row], aLevelScriptLocations[row]);
    }
    plant_level_list(original, aLevel12x12FontCode[0].section, aLevel0Patches);
    plant_level_list(original, aLevel12x12FontCode[7].section, aLevel7Patches);
    plant_level_list(original, aLevel12x12FontCode[14].section, aLevel14Patches);
}

}  // namespace talv::standin
