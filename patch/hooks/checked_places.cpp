/*
 * Builds a list of the places the patch passes compare before they write, from the patch tables
 * alone, with no track read. patch_checked_places walks the passes in order and hands each to the
 * helper for its kind, which turns window indexes into ISO offsets by adding the window's base.
 * The check builders are shared with the steps that patch, so the list follows the same tables.
 * For records the engine writes itself, a trial run in memory also supplies the bytes left behind.
 */
#include "patch/checked_places.h"

#include <algorithm>
#include <iterator>

#include "common/output.h"
#include "common/track_units.h"
#include "graphics.h"
#include "level_screen_checks.h"
#include "level_screen_tables.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_record.h"
#include "patch/driver/place_check.h"
#include "patch/handlers.h"
#include "patch/pass_steps.h"
#include "patch/patch_run.h"
#include "patch/text/level_dialogue.h"
#include "video_fix.h"

namespace talv {

namespace {

// ISO offset of index 0 of the window a pass hands its steps for a region or row key.
std::uint32_t window_iso(const PassSpec& pass, std::uint32_t key) {
    return pass.pointers == PointerForm::Ram ? key - kRamBase : key;
}

// The search result is used without a test for the end, so row_key must belong to one of
// patch_passes().
const PassSpec& pass_of(RowKeyFn row_key) {
    const auto passes = patch_passes();
    return *std::find_if(passes.begin(), passes.end(),
                         [&](const PassSpec& pass) { return pass.row_key == row_key; });
}

// The vectors hold just the check's count bytes, not the full arrays of four.
PatchPlaceBytes bytes_of(std::uint32_t base, const PlaceCheck& check) {
    const auto expected = check.expected_bytes();
    const auto mask = check.mask_bytes();
    return {base + check.at, {expected.begin(), expected.end()}, {mask.begin(), mask.end()}};
}

// The handlers that compare nothing before they write: the slide show is put at a place of its
// own, whatever the record says.
constexpr PatchHandler aUncomparingHandlers[] = {read_intro_slideshow};

// The handler is looked up only for records of handler kind; other records count as comparing.
bool compares_its_check_bytes(const PatchRecord& record) {
    return record.kind() != kPatchHandler ||
           std::find(std::begin(aUncomparingHandlers), std::end(aUncomparingHandlers),
                     record.handler) == std::end(aUncomparingHandlers);
}

void add(std::vector<PatchCheckedPlace>& places, std::uint32_t base, const PlaceCheck& check) {
    places.push_back({bytes_of(base, check), std::nullopt, std::nullopt, true});
}

template <typename Checks>
void add_all(std::vector<PatchCheckedPlace>& places, std::uint32_t base, const Checks& checks) {
    for (const PlaceCheck& check : checks) add(places, base, check);
}

// The scratch run below is no run over a track: an observer set by a test is left out of it.
class ObserverAside {
public:
    // Sets the observer aside for the object's lifetime. The destructor puts it back even when an
    // exception leaves the scope, and copying is deleted because a second object would restore it
    // again.
    ObserverAside() : m_observer(g_pPlaceCheckObserver) { g_pPlaceCheckObserver = nullptr; }
    ~ObserverAside() { g_pPlaceCheckObserver = m_observer; }
    ObserverAside(const ObserverAside&) = delete;
    ObserverAside& operator=(const ObserverAside&) = delete;

private:
    PlaceCheckObserver* m_observer;
};

// One window's patch lists in the order a pass applies them, at window index 0 = ISO base.
// The records the engine itself writes (all but the handlers, which load files) also get what
// a default run leaves there: the engine is run over a scratch window that holds only the
// check bytes, with nothing printed.
void add_lists(std::vector<PatchCheckedPlace>& places, std::uint32_t base,
               const std::vector<const PatchRecord*>& lists) {
    std::vector<PatchRecord> engine_records;
    // Starting values that make low greater than high, so lists without records are recognised
    // below and add nothing.
    std::uint32_t low = 0xFFFFFFFFu;
    std::uint32_t high = 0;
    for (const PatchRecord* list : lists) {
        for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
            low = std::min(low, record->ram_offset);
            // Each record takes up at least 4 bytes, which leaves room for the two check bytes
            // stored and the two result bytes read below. Records at 0x100 with 2 bytes and at
            // 0x180 with 6 give low 0x100, high 0x186 and a buffer of 0x86 bytes.
            high = std::max(high,
                            record->ram_offset + std::max<std::uint32_t>(record->byte_count(), 4));
            if (record->kind() != kPatchHandler) engine_records.push_back(*record);
        }
    }
    if (low > high) return;
    // The copied records come from several lists whose closing rows were not copied, so the joined
    // list needs one of its own.
    engine_records.push_back(patch_end());

    std::vector<std::uint8_t> original(high - low, 0);
    for (const PatchRecord* list : lists) {
        for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
            // The buffers start at low, not at index 0, hence the subtraction. Handler records are
            // stored as well, though the engine list leaves them out.
            original[record->ram_offset - low] = record->check[0];
            original[record->ram_offset - low + 1] = record->check[1];
        }
    }
    // Starts equal to the original, so a byte the engine doesn't write reads back as it was.
    std::vector<std::uint8_t> hackable = original;
    // Passing low as the window's start lets the records keep their own offsets.
    const WindowPtrs scratch{original.data(), hackable.data(), low, original.size()};
    bool written = false;
    {
        const ObserverAside aside;
        const OutputCapture quiet;
        PatchRun run;
        // One result covers the joined list. On failure no place gets patched bytes, since the
        // buffer might hold only part of the changes.
        written = apply_patch_list(run, engine_records.data(), scratch);
    }

    for (const PatchRecord* list : lists) {
        for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
            const std::uint32_t at = record->ram_offset;
            PatchCheckedPlace place{bytes_of(base, record_check(*record)), std::nullopt,
                                    std::nullopt, compares_its_check_bytes(*record)};
            if (record->kind() != kPatchHandler && written) {
                // Read after the whole list has run, so where records overlap this shows the final
                // bytes. Only the first two are filled in; the other two stay 0 whatever the
                // record's length.
                place.patched = std::array<std::uint8_t, 4>{hackable[at - low],
                                                            hackable[at - low + 1], 0, 0};
            }
            places.push_back(place);
            // This handler compares a second place, 0x5C past its record: a record at 0x100 also
            // yields 0x15C to 0x15F. It follows the record's own place, as in the handler.
            if (record->kind() == kPatchHandler && record->handler == hack_cursor_and_font) {
                add(places, base, cursor_font_check(at));
            }
        }
    }
}

void add_level_dialogue(std::vector<PatchCheckedPlace>& places) {
    const PassSpec& pass = pass_of(level_dialogue_key);
    // The table ends at a row whose section is 0.
    for (int row = 0; aLevel12x12FontCode[row].section != 0; ++row) {
        const Level12x12FontCode& font = aLevel12x12FontCode[row];
        const std::uint32_t base = window_iso(pass, font.section);
        add_all(places, base, font_code_id_checks(font.print_speech));
        add_all(places, base, font_parameter_checks(font.print_speech, font));
        add(places, base, print_speech_check(font.print_speech));  // in the refreshed copy
        // A row may have no patch list; its font code checks are listed all the same.
        if (const PatchRecord* list = level_dialogue_list(row)) add_lists(places, base, {list});
    }
}

void add_level_screen(std::vector<PatchCheckedPlace>& places) {
    const PassSpec& pass = pass_of(level_screen_key);
    // The level tables share one row index, so the key of a row gives the base for its checks in
    // all of them. Their order here is that of the compares in the level screen steps.
    for (int row = 0; row < kLevelScreenRows; ++row) {
        const std::uint32_t base = window_iso(pass, level_screen_key(row));
        add_all(places, base, hud_site_checks(aLevelHudLocations[row]));
        add(places, base, weapon_arrow_check(aLevelHudLocations[row]));
        add(places, base, print_weapon_check(aLevelWeaponScreen[row]));
        add_all(places, base, weapon_button_checks(aLevelWeaponScreen[row]));
        add_all(places, base, load_dead_checks(aLevelLoadDead[row]));
        add_all(places, base, repair_checks(aLevelRepairScreen[row]));
    }
}

void add_video_fix(std::vector<PatchCheckedPlace>& places) {
    const PassSpec& pass = pass_of(video_fix_key);
    for (int row = 0; row < kVideoHackRows; ++row) {
        const std::uint32_t base = window_iso(pass, video_fix_key(row));
        const VideoFixChecks checks = video_fix_checks(aVideoHackLocations[row]);
        // Jump and call go into one entry, not two, with the call in its second field; bg2 becomes
        // a separate place only in rows that have it.
        places.push_back(
            {bytes_of(base, checks.jump), bytes_of(base, checks.call), std::nullopt, true});
        if (checks.bg2) add(places, base, *checks.bg2);
    }
}

}  // namespace

std::vector<PatchCheckedPlace> patch_checked_places() {
    std::vector<PatchCheckedPlace> places;
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape == PassShape::Fixed) {
            std::vector<const PatchRecord*> lists;
            // Unused list slots are null and are skipped. The rest go to add_lists together
            // because they share one window, and so one trial run.
            for (const PatchRecord* list : pass.lists) {
                if (list != nullptr) lists.push_back(list);
            }
            add_lists(places, window_iso(pass, pass.region_start), lists);
        } else if (pass.row_key == level_dialogue_key) {
            add_level_dialogue(places);
        } else if (pass.row_key == level_screen_key) {
            add_level_screen(places);
        } else if (pass.row_key == video_fix_key) {
            // A pass with any other row key adds no places.
            add_video_fix(places);
        }
    }
    return places;
}

}  // namespace talv
