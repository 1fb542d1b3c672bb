#include "original_places.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "common/byte_order.h"
#include "common/output.h"
#include "common/track_units.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/row_rebuild.h"
#include "mix/driver/video_table.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/video_formats.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_record.h"
#include "patch/driver/v810.h"
#include "patch/handlers.h"
#include "patch/hooks/graphics.h"
#include "patch/hooks/level_screen_tables.h"
#include "patch/hooks/video_fix.h"
#include "patch/patch_run.h"
#include "patch/text/level_dialogue.h"

namespace talv {

namespace {

constexpr std::uint32_t kSectorBytes = 2048;
// User data taken from offset 24 of each raw sector instead of 16: every byte sits 8 early.
constexpr std::uint32_t kModeShift = 8;

PlaceBytes bytes_at(std::uint32_t iso, std::span<const std::uint8_t> expected) {
    return {iso, {expected.begin(), expected.end()},
            std::vector<std::uint8_t>(expected.size(), 0xFF)};
}

PlaceBytes bytes_at(std::uint32_t iso, std::initializer_list<std::uint8_t> expected) {
    return bytes_at(iso, std::span<const std::uint8_t>(expected.begin(), expected.size()));
}

CheckedPlace place_at(std::uint32_t iso, std::initializer_list<std::uint8_t> expected) {
    return {bytes_at(iso, expected), std::nullopt, std::nullopt, false};
}

// One window's patch lists as a pass applies them, in order: base + index is the ISO offset.
struct ListGroup {
    std::uint32_t base;
    std::vector<const PatchRecord*> lists;
};

// The check bytes of every record, and for the records the engine itself writes (all but the
// handlers, which load files) what a default run leaves there: the engine is run over a scratch
// window that holds only the check bytes, with nothing printed.
void add_list_group(std::vector<CheckedPlace>& places, const ListGroup& group) {
    std::vector<PatchRecord> engine_records;
    // The bounds start crossed, so a group without records leaves low above high and returns
    // before a buffer is sized from them.
    std::uint32_t low = 0xFFFFFFFFu;
    std::uint32_t high = 0;
    for (const PatchRecord* list : group.lists) {
        for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
            low = std::min(low, record->ram_offset);
            // Each record gets at least 4 bytes of room, so its two check bytes fit however little
            // it writes: a 2-byte record at 0x100 raises high to 0x104.
            high = std::max(high, record->ram_offset + std::max<std::uint32_t>(record->byte_count(), 4));
            if (record->kind() != kPatchHandler) engine_records.push_back(*record);
        }
    }
    if (low > high) return;
    // The lists are joined into one, so their own end records were left behind and a single one is
    // added here.
    engine_records.push_back(patch_end());

    std::vector<std::uint8_t> original(high - low, 0);
    // Handler records are filled in too, though the engine list leaves them out. Bytes that no
    // record checks stay zero.
    for (const PatchRecord* list : group.lists) {
        for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
            original[record->ram_offset - low] = record->check[0];
            original[record->ram_offset - low + 1] = record->check[1];
        }
    }
    // The engine gets two buffers, and what it wrote is read back from hackable.
    std::vector<std::uint8_t> hackable = original;
    const WindowPtrs scratch{original.data(), hackable.data(), low, original.size()};
    PatchRun run;
    // If the engine does not succeed, the places below are still added, but without patched bytes,
    // so they cannot count as signs of a patch.
    bool written = false;
    {
        // The inner braces end the capture right after the engine run, so later output is printed
        // as usual.
        const OutputCapture quiet;
        written = apply_patch_list(run, engine_records.data(), scratch);
    }

    for (const PatchRecord* list : group.lists) {
        for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
            const std::uint32_t at = record->ram_offset;
            CheckedPlace place = place_at(group.base + at, {record->check[0], record->check[1]});
            if (record->kind() != kPatchHandler && written) {
                // Only the first two bytes matter: the place has a count of 2, so the trailing
                // zeros are not compared.
                place.patched = std::array<std::uint8_t, 4>{hackable[at - low],
                                                            hackable[at - low + 1], 0, 0};
            }
            places.push_back(place);
            // This handler has a second check of its own, four bytes at a fixed distance from its
            // record, so it adds another place.
            if (record->kind() == kPatchHandler && record->handler == hack_cursor_and_font) {
                const std::uint32_t code = group.base + at + kCursorFontCheckAt;
                places.push_back(place_at(code, {aCursorFontCheck[0], aCursorFontCheck[1],
                                                 aCursorFontCheck[2], aCursorFontCheck[3]}));
            }
        }
    }
}

void add_patch_lists(std::vector<CheckedPlace>& places) {
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        // Subtracting kRamBase turns the region's start into the base that, with a record's
        // ram_offset added, gives the ISO offset.
        ListGroup group{pass.region_start - kRamBase, {}};
        for (const PatchRecord* list : pass.lists) {
            if (list != nullptr) group.lists.push_back(list);
        }
        add_list_group(places, group);
    }
    // The lists the level dialogue pass applies after the scripts of rows 0, 7 and 14.
    const std::pair<int, const PatchRecord*> aLevelLists[] = {
        {0, aLevel0Patches}, {7, aLevel7Patches}, {14, aLevel14Patches}};
    // Here the section value serves as the base directly, with no kRamBase to subtract.
    for (const auto& [row, list] : aLevelLists) {
        add_list_group(places, {aLevel12x12FontCode[row].section, {list}});
    }
}

// What check_12x12_font_code compares: PrintSpeech's first instruction, the font code's last,
// the target of the font call and the parameter its instruction pair loads.
void add_level_dialogue(std::vector<CheckedPlace>& places) {
    // A row with section 0 ends the table.
    for (int row = 0; aLevel12x12FontCode[row].section != 0; ++row) {
        const Level12x12FontCode& font = aLevel12x12FontCode[row];
        const std::uint32_t p = font.section + font.print_speech;
        places.push_back(place_at(p, {0x63, 0xA4, 0xD0, 0xFF}));
        places.push_back(place_at(p + 0x814, {0x1F, 0x18}));

        std::uint8_t call[4];
        // Target and call site are both offsets within the section. A V810 jal holds a relative
        // displacement, so the section's own address does not matter.
        put_v810_word(call, v810_jal(font.font_call, font.print_speech + 0x7E4));
        CheckedPlace jump = place_at(p + 0x7E4, {call[0], call[1], call[2], call[3]});
        jump.bytes.mask = {0xFF, 0x03, 0xFF, 0xFF};  // the 26-bit displacement only
        places.push_back(jump);

        // High half with the rounding that the sign-extended low half takes away.
        const std::uint32_t high = (font.font_parameter + 0x8000u) >> 16;
        // For a parameter of 0x00128000 the high half is 0x13 and the low half 0x8000, which
        // sign-extends to minus 0x8000: 0x130000 less 0x8000 gives the parameter back.
        const std::uint32_t low = font.font_parameter & 0xFFFFu;
        // The low byte comes first, as the V810 stores its halfwords.
        places.push_back(place_at(p + 0x7CC, {static_cast<std::uint8_t>(high),
                                              static_cast<std::uint8_t>(high >> 8)}));
        places.push_back(place_at(p + 0x7D0, {static_cast<std::uint8_t>(low),
                                              static_cast<std::uint8_t>(low >> 8)}));
    }
}

// What the four level screen steps compare before they write.
void add_level_screen(std::vector<CheckedPlace>& places) {
    const std::initializer_list<std::uint8_t> mov2 = {0xE2, 0x40};  // mov 2, r7
    const std::initializer_list<std::uint8_t> mov3 = {0xE3, 0x40};  // mov 3, r7
    for (int row = 0; row < kLevelScreenRows; ++row) {
        const LevelHudLocations& hud = aLevelHudLocations[row];
        const std::uint32_t s = hud.key;
        // A zero in a stands for all three of a, b and e; without this test the section's own
        // start would be checked for the wrong bytes.
        if (hud.a != 0) {
            places.push_back(place_at(s + hud.a, mov2));
            places.push_back(place_at(s + hud.b, mov3));
            places.push_back(place_at(s + hud.e, mov2));
        }
        places.push_back(place_at(s + hud.c, mov2));
        places.push_back(place_at(s + hud.d, mov3));
        places.push_back(place_at(s + hud.f, mov2));
        places.push_back(place_at(s + hud.g, mov2));
        places.push_back(place_at(s + hud.h, mov2));
        places.push_back(place_at(s + hud.k + 0x200, {0x00, 0x00, 0x01, 0x01}));  // weapon arrow

        const LevelWeaponScreen& weapons = aLevelWeaponScreen[row];
        places.push_back(place_at(s + weapons.print_weapon, {0x63, 0xA4, 0xE4, 0xFF}));
        places.push_back(place_at(s + weapons.weapon_button1, {0x40, 0x00}));
        places.push_back(place_at(s + weapons.weapon_button2, {0x78, 0x44}));

        const LevelLoadDead& load_dead = aLevelLoadDead[row];
        // Zero means the row has no such site; otherwise the same two bytes are expected twice,
        // 0x18 apart.
        if (load_dead.site != 0) {
            places.push_back(place_at(s + load_dead.site, {0x00, 0xAC}));
            places.push_back(place_at(s + load_dead.site + 0x18, {0x00, 0xAC}));
        }
        const LevelRepairScreen& repair = aLevelRepairScreen[row];
        if (repair.block != 0) {
            places.push_back(place_at(s + repair.x, {0x4C, 0x0F, 0x5A, 0x8D}));
            places.push_back(place_at(s + repair.y, {0x63, 0xA4, 0xEC, 0xFF}));
            places.push_back(place_at(s + repair.z, {0x63, 0xA4, 0xDC, 0xFF}));
        }
    }
}

// The video fix takes either half of a section's video code; the BG2 fix its own site.
void add_video_fix(std::vector<CheckedPlace>& places) {
    for (int row = 0; row < kVideoHackRows; ++row) {
        const VideoHackLocation& section = aVideoHackLocations[row];
        const std::uint32_t base = section.key - kRamBase;
        places.push_back({bytes_at(base + section.jump_site, {0xC0, 0xF3}),
                          bytes_at(base + section.call_site + 2, {0x04, 0x02}), std::nullopt,
                          false});
        if (section.bg2_site != 0) places.push_back(place_at(base + section.bg2_site, {0x8A, 0x00}));
    }
}

// The remix takes a video only where its first frame's row type is FF FF.
void add_videos(std::vector<CheckedPlace>& places) {
    for (const VideoRecord& video : aVideoLocations) {
        // Rows with address 0, such as the one that ends the table, name no video and are skipped.
        if (video.iso_address != 0) places.push_back(place_at(video.iso_address + 4, {0xFF, 0xFF}));
    }
}

// The remix compares none of these before it writes them, but it always rewrites them: its
// twelfth video moves to the new area whatever the inputs.
void add_overlay_tables(std::vector<CheckedPlace>& places) {
    const OverlayBlock block = build_overlay_video_block(aVideoLocations);
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        places.push_back({bytes_at(overlay_block_iso(*overlay), block), std::nullopt,
                          std::nullopt, true});
    }
}

auto key_of(const CheckedPlace& place) {
    const PlaceBytes& b = place.bytes;
    return std::tuple(b.iso, b.expected, b.mask, place.either.has_value());
}

std::vector<CheckedPlace> build_places() {
    std::vector<CheckedPlace> places;
    add_patch_lists(places);
    add_level_dialogue(places);
    add_level_screen(places);
    add_video_fix(places);
    add_videos(places);
    add_overlay_tables(places);
    // Two records that compare the same bytes are one place (the later one's writes win).
    std::stable_sort(places.begin(), places.end(), [](const CheckedPlace& a, const CheckedPlace& b) {
        return key_of(a) < key_of(b);
    });
    std::vector<CheckedPlace> unique;
    for (const CheckedPlace& place : places) {
        if (!unique.empty() && key_of(unique.back()) == key_of(place)) {
            if (place.patched) unique.back().patched = place.patched;
            continue;
        }
        unique.push_back(place);
    }
    return unique;
}

bool holds(std::span<const std::uint8_t> track, std::span<const std::uint8_t> expected,
           std::span<const std::uint8_t> mask, std::uint32_t at) {
    if (std::uint64_t{at} + expected.size() > track.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (((track[at + i] ^ expected[i]) & mask[i]) != 0) return false;
    }
    return true;
}

bool holds(std::span<const std::uint8_t> track, const PlaceBytes& place, std::uint32_t at) {
    return holds(track, place.expected, place.mask, at);
}

bool passes(std::span<const std::uint8_t> track, const CheckedPlace& place) {
    return holds(track, place.bytes, place.bytes.iso) ||
           (place.either && holds(track, *place.either, place.either->iso));
}

// The bytes a rebuilt video may take for each frame: its header and 13 chunks of at least
// their header and trailer; at most what its picture and sound sizes describe (S is as wide
// as P).
constexpr std::uint64_t kLeastFrameBytes =
    kFrameHeaderSize + kRowsPerFrame * (kChunkHeaderSize + kChunkTrailerSize);
constexpr std::uint64_t kMostFrameBytes = kFrameHeaderSize + 2 * std::uint64_t{kMaxPictureSize};

// A rebuilt video's first frame: its row 0 type where a video's is, and sizes within the video.
bool starts_a_video(std::span<const std::uint8_t> track, const VideoRecord& video) {
    const std::uint8_t* frame = track.data() + video.iso_address;
    return chunk_type(frame + kFrameHeaderSize) == kChunkTypeFirstRow &&
           kFrameHeaderSize + get_le16(frame) + get_le16(frame + 2) <= video.size;
}

}  // namespace

std::optional<RemixedVideos> remix_of_block(
    std::span<const std::uint8_t, kOverlayBlockSize> block) {
    const OverlayBlockRows rows = read_overlay_video_block(block);
    RemixedVideos remix{aVideoLocations, 0};
    std::array<VideoArea, 2> areas = {kOldVideoAreaAtStart, kNewVideoAreaAtStart};
    // The block keeps half of each size: a stream of a whole number of sectors and one byte
    // reads as a byte short, and the next video of its area starts a sector later.
    std::array<bool, 2> may_be_a_sector_longer = {false, false};
    const OutputMute quiet;  // place_in_area says when a video overruns its area
    for (std::size_t i = 0; i < rows.size(); ++i) {
        VideoRecord& row = remix.table[i];
        const OverlayBlockRow& read = rows[i];
        if (read.frames != row.frames) return std::nullopt;  // a remix keeps every frame
        const std::uint64_t frames = read.frames;
        if (read.size < frames * kLeastFrameBytes || read.size > frames * kMostFrameBytes) {
            return std::nullopt;
        }
        const std::size_t which = row.new_area != 0 ? 1 : 0;
        VideoArea& area = areas[which];
        if (may_be_a_sector_longer[which] && read.iso_address == area.next + kSectorSize) {
            area.next += kSectorSize;
        }
        const auto padding = static_cast<std::uint32_t>(video_padding(read.size));
        const std::optional<std::uint32_t> place = place_in_area(area, read.size + padding);
        if (!place || *place != read.iso_address) return std::nullopt;
        may_be_a_sector_longer[which] = read.size % kSectorSize == 0;
        row.iso_address = *place;
        row.size = read.size;
    }
    // Also refuses a sector that the reading wrapped.
    const OverlayBlock again = build_overlay_video_block(remix.table);
    if (!std::equal(again.begin(), again.end(), block.begin())) return std::nullopt;
    remix.old_area_end = areas[0].next;
    return remix;
}

std::optional<RemixedVideos> remixed_videos(std::span<const std::uint8_t> track) {
    std::optional<std::span<const std::uint8_t, kOverlayBlockSize>> block;
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        const std::uint32_t at = overlay_block_iso(*overlay);
        if (std::uint64_t{at} + kOverlayBlockSize > track.size()) return std::nullopt;
        const std::span<const std::uint8_t, kOverlayBlockSize> here(track.data() + at,
                                                                   kOverlayBlockSize);
        // The remix writes one block into every overlay.
        if (block && !std::equal(here.begin(), here.end(), block->begin())) return std::nullopt;
        block = here;
    }
    if (!block) return std::nullopt;
    std::optional<RemixedVideos> remix = remix_of_block(*block);
    if (!remix) return std::nullopt;
    for (const VideoRecord& video : remix->table) {
        if (video.iso_address == 0) break;
        // A cut track has lost the new video area: what is not there cannot be looked at.
        if (std::uint64_t{video.iso_address} + kFrameHeaderSize + kChunkHeaderSize > track.size()) {
            continue;
        }
        if (!starts_a_video(track, video)) return std::nullopt;
    }
    return remix;
}

std::span<const CheckedPlace> checked_places() {
    // Built at the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<CheckedPlace> aCheckedPlaces = build_places();
    return aCheckedPlaces;
}

PlaceComparison compare_places(std::span<const std::uint8_t> track) {
    static constexpr std::array<std::uint8_t, 4> aEveryBit = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::optional<RemixedVideos> remix = remixed_videos(track);
    PlaceComparison result;
    for (const CheckedPlace& place : checked_places()) {
        ++result.checked;
        if (passes(track, place)) continue;
        if (result.differ++ == 0) result.first_differing = place.bytes.iso;

        const PlaceBytes& bytes = place.bytes;
        const std::size_t count = bytes.expected.size();
        const std::uint32_t in_sector = bytes.iso % kSectorBytes;
        if (in_sector >= kModeShift && in_sector + count <= kSectorBytes) {
            ++result.could_show_shift;
            if (holds(track, bytes, bytes.iso - kModeShift)) ++result.shifted;
        }
        if (place.patched) {
            ++result.could_show_patch;
            if (holds(track, std::span(*place.patched).first(count),
                      std::span(aEveryBit).first(count), bytes.iso)) {
                ++result.patched;
            }
        }
        const std::uint64_t end = std::uint64_t{bytes.iso} + count;
        const bool in_old_area = bytes.iso >= kOldVideoAreaStart && end <= kOldVideoAreaEnd;
        if (place.video_table || in_old_area) {
            ++result.could_show_remix;
            if (remix && (place.video_table || end <= remix->old_area_end)) ++result.remixed;
        }
    }
    return result;
}

}  // namespace talv
