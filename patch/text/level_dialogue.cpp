/*
 * Patches one level section of the disc image at a time, so that its PrintSpeech routine and
 * dialogue table take the translated script. The row index ties everything together: it selects
 * the code addresses, the script row and any extra patch list. patch_level_dialogue drives the
 * work in a fixed order: verify the original code, copy it back over the hackable view, write the
 * instruction patches and the entry jump, compile the script, then apply the row's own list.
 * Checks read the original bytes except the one just before the jump, which reads the hackable
 * ones. A step that fails ends the row with false.
 */
#include "level_dialogue.h"

#include <iterator>

#include "common/byte_order.h"
#include "common/output.h"
#include "dialogue_script.h"
#include "patch/driver/ipl_vectors.h"
#include "patch/pass_steps.h"
#include "patch/driver/v810.h"

namespace talv {

// clang-format off

// Columns: section (ISO), PrintSpeech, code end, font call target, font parameter address.
constexpr Level12x12FontCode aLevel12x12FontCode[] = {
    {0x1269A000, 0x14224, 0x14A3A, 0x2DEC4, 0x0EB784},  //  0
    {0x14BDA000, 0x1443C, 0x14C52, 0x2E94C, 0x103BE0},  //  1
    {0x1259A000, 0x143C8, 0x14BDE, 0x2D2B4, 0x10C558},  //  2
    {0x1279A000, 0x14318, 0x14B2E, 0x2DF24, 0x0F7B88},  //  3
    {0x1289A000, 0x1422C, 0x14A42, 0x2E0E0, 0x11AE34},  //  4
    {0x129BA000, 0x142E0, 0x14AF6, 0x2D7BC, 0x14F090},  //  5
    {0x12AFA000, 0x14318, 0x14B2E, 0x31BF0, 0x15F71C},  //  6
    {0x13ABA000, 0x14224, 0x14A3A, 0x2DEA8, 0x0EB768},  //  7
    {0x13BBA000, 0x1443C, 0x14C52, 0x2E930, 0x103BC4},  //  8
    {0x13CBA000, 0x143C8, 0x14BDE, 0x2D29C, 0x10C540},  //  9
    {0x13DBA000, 0x14318, 0x14B2E, 0x2DF00, 0x0F7B64},  // 10
    {0x13EBA000, 0x1422C, 0x14A42, 0x2E0C0, 0x11AE14},  // 11
    {0x13FDA000, 0x142E0, 0x14AF6, 0x2E0E0, 0x14FD4C},  // 12
    {0x1411A000, 0x14318, 0x14B2E, 0x31C04, 0x15F730},  // 13
    {0x1427A000, 0x14224, 0x14A3A, 0x2DF10, 0x0EB7D0},  // 14
    {0x1437A000, 0x1443C, 0x14C52, 0x2E998, 0x103C2C},  // 15
    {0x1447A000, 0x143C8, 0x14BDE, 0x2D300, 0x10C5A4},  // 16
    {0x1457A000, 0x14318, 0x14B2E, 0x2DF70, 0x0F7BD4},  // 17
    {0x1467A000, 0x1422C, 0x14A42, 0x2E130, 0x11AE84},  // 18
    {0x1479A000, 0x142E0, 0x14AF6, 0x2E14C, 0x14FDB8},  // 19
    {0x148DA000, 0x14318, 0x14B2E, 0x31C74, 0x15F7A4},  // 20
    {0x1531A000, 0x14218, 0x14A2E, 0x2E598, 0x0E1E78},  // 21
    {0x1541A000, 0x1423C, 0x14A52, 0x2E638, 0x10F088},  // 22
    {0x1553A000, 0x143A4, 0x14BBA, 0x2D17C, 0x1165F0},  // 23
    {0x1565A000, 0x142F4, 0x14B0A, 0x2DDEC, 0x1017D0},  // 24
    {0x1577A000, 0x1420C, 0x14A22, 0x2DFA8, 0x128280},  // 25
    {0x1589A000, 0x142B4, 0x14ACA, 0x2DFBC, 0x17B04C},  // 26
    {0x15A1A000, 0x142EC, 0x14B02, 0x31AE4, 0x17A60C},  // 27
    {0, 0, 0, 0, 0},
};

// Columns: section (ISO), table ISO offset, table address, messages, space (decimal),
// script file, verbose.
constexpr ScriptLocation aLevelScriptLocations[] = {
    {0x1269A000, 0x127650C0, 0xCB0C0,  7,  308, "text/script_a1.txt", 1},  //  0
    {0x14BDA000, 0x14CAD28C, 0xD328C,  8,  460, "text/script_a2.txt", 1},  //  1
    {0x1259A000, 0x12665884, 0xCB884, 11,  648, "text/script_a3.txt", 1},  //  2
    {0x1279A000, 0x1286886C, 0xCE86C,  7,  384, "text/script_a4.txt", 1},  //  3
    {0x1289A000, 0x12972F84, 0xD8F84,  6,  528, "text/script_a5.txt", 1},  //  4
    {0x129BA000, 0x12A96274, 0xDC274, 16, 1032, "text/script_a6.txt", 1},  //  5
    {0x12AFA000, 0x12BCDEA4, 0xD3EA4, 18, 1184, "text/script_a7.txt", 1},  //  6
    {0x13ABA000, 0x13B850A4, 0xCB0A4,  7,  308, "text/script_a1.txt", 0},  //  7
    {0x13BBA000, 0x13C8D270, 0xD3270,  8,  460, "text/script_a2.txt", 0},  //  8
    {0x13CBA000, 0x13D8586C, 0xCB86C, 11,  648, "text/script_a3.txt", 0},  //  9
    {0x13DBA000, 0x13E88848, 0xCE848,  7,  384, "text/script_a4.txt", 0},  // 10
    {0x13EBA000, 0x13F92F64, 0xD8F64,  6,  528, "text/script_a5.txt", 0},  // 11
    {0x13FDA000, 0x140B6E44, 0xDCE44, 16, 1032, "text/script_a6.txt", 0},  // 12
    {0x1411A000, 0x141EDEB8, 0xD3EB8, 18, 1184, "text/script_a7.txt", 0},  // 13
    {0x1427A000, 0x1434510C, 0xCB10C,  7,  308, "text/script_a1.txt", 0},  // 14
    {0x1437A000, 0x1444D2D8, 0xD32D8,  8,  460, "text/script_a2.txt", 0},  // 15
    {0x1447A000, 0x145458D0, 0xCB8D0, 11,  648, "text/script_a3.txt", 0},  // 16
    {0x1457A000, 0x146488B8, 0xCE8B8,  7,  384, "text/script_a4.txt", 0},  // 17
    {0x1467A000, 0x14752FD4, 0xD8FD4,  6,  528, "text/script_a5.txt", 0},  // 18
    {0x1479A000, 0x14876EB0, 0xDCEB0, 16, 1032, "text/script_a6.txt", 0},  // 19
    {0x148DA000, 0x149ADF2C, 0xD3F2C, 18, 1184, "text/script_a7.txt", 0},  // 20
    {0x1531A000, 0x153DB650, 0xC1650,  5,  272, "text/script_s1.txt", 1},  // 21
    {0x1541A000, 0x154DFED0, 0xC5ED0, 10,  612, "text/script_s2.txt", 1},  // 22
    {0x1553A000, 0x155F880C, 0xBE80C, 13,  748, "text/script_s3.txt", 1},  // 23
    {0x1565A000, 0x1571B5F0, 0xC15F0,  9,  536, "text/script_s4.txt", 1},  // 24
    {0x1577A000, 0x15845D8C, 0xCBD8C,  8,  696, "text/script_s5.txt", 1},  // 25
    {0x1589A000, 0x1590487C, 0x6A87C, 23, 1596, "text/script_s6.txt", 1},  // 26
    {0x15A1A000, 0x15A7B304, 0x61304, 22, 1768, "text/script_s7.txt", 1},  // 27
    {0, 0, 0, 0, 0, nullptr, 0},
};

// Offsets from PrintSpeech. Applied in this stored order (21 follows 20 although its offset
// is lower); the check and the refresh from the original stand for comparing each site.
constexpr SpeechPatch aPrintSpeechPatches[] = {
    {0x0A22, 0x9A00},  //  1 nop
    {0x0A30, 0x9A00},  //  2 nop
    {0x0A3E, 0x9A00},  //  3 nop
    {0x0A4C, 0x4F88},  //  4
    {0x0A56, 0xB0E0},  //  5
    {0x0A58, 0x0020},  //  6
    {0x0A62, 0x4F88},  //  7
    {0x0AB2, 0x41E3},  //  8 glyph delay 3
    {0x0BFA, 0x5F64},  //  9
    {0x0C3C, 0x0040},  // 10
    {0x0D78, 0x9A00},  // 11 nop
    {0x0D7A, 0x9A00},  // 12 nop
    {0x0D8A, 0x9A00},  // 13 nop
    {0x0DAC, 0x003F},  // 14
    {0x0DAE, 0x44C8},  // 15
    {0x0DF0, 0xA56B},  // 16
    {0x0DF2, 0x001F},  // 17
    {0x0DF4, 0xB56B},  // 18
    {0x0DF6, 0x01E0},  // 19
    {0x0DF8, 0x9A00},  // 20 nop
    {0x0D5A, 0xC38B},  // 21
    {0x0D5E, 0x0020},  // 22
    {0x0D60, 0x083C},  // 23
    {0x0D62, 0x5022},  // 24
    {0x0D64, 0x4F80},  // 25
    {0x0D66, 0x8C50},  // 26
    {0x0E00, 0xD02C},  // 27
    {0x0E02, 0xFFFF},  // 28
    {0x0E04, 0xD1AC},  // 29
    {0x0E06, 0xFFFE},  // 30
    {0, 0},
};

// "-hrm": keep repeating message 0 or all.
constexpr SpeechPatch aPrintSpeechHrmPatches[] = {
    {0x0B9A, 0x4F88},  //  1
    {0, 0},
};

// "-dbc4": glyph delay 4, over entry 8 of aPrintSpeechPatches.
constexpr SpeechPatch aPrintSpeechDbc4Patches[] = {
    {0x0AB2, 0x41E4},  //  1
    {0, 0},
};

// Section pointers: each RAM address is an offset from the level section's first byte.
constexpr PatchRecord aLevel0Patches[] = {
    patch_lit2(0x2976A, 0x10, 0x00, 0x0018),  // row 0, ISO 0x1269A000
    patch_end(),
};
// Same bytes as row 0's list, but 0x18 lower (0x29752 against 0x2976A). Rows 0, 7 and 14 share
// script_a1.txt, yet their sections are laid out differently, so each needs its own address.
constexpr PatchRecord aLevel7Patches[] = {
    patch_lit2(0x29752, 0x10, 0x00, 0x0018),  // row 7, ISO 0x13ABA000
    patch_end(),
};
constexpr PatchRecord aLevel14Patches[] = {
    patch_lit2(0x297B6, 0x10, 0x00, 0x0018),  // row 14, ISO 0x1427A000
    patch_end(),
};

// clang-format on

static_assert(std::size(aLevel12x12FontCode) == kLevelDialogueRows + 1);
// Both tables are indexed with the same row, so they must stay the same length, closing zero row
// included. Equal length does not prove that the rows pair up; the script compiler refuses a row
// whose section differs from the key.
static_assert(std::size(aLevelScriptLocations) == kLevelDialogueRows + 1);

namespace {

// Last two bytes of the checked code: 0x814 + 2 = 0x816, which added to PrintSpeech gives the
// table's code end, as in row 0: 0x14224 + 0x816 = 0x14A3A.
constexpr std::uint32_t kFontEndIdAt = 0x814;
constexpr std::uint32_t kFontCallAt = 0x7E4;
// Places of the two 16-bit halves that together load the font parameter address, high half first.
constexpr std::uint32_t kFontParamHighAt = 0x7CC;
constexpr std::uint32_t kFontParamLowAt = 0x7D0;

// The font call is compared by its 26-bit displacement, which names one target only where the
// target lies within the displacement's reach of the call.
constexpr bool font_calls_in_reach() {
    for (const Level12x12FontCode& row : aLevel12x12FontCode) {
        if (row.section == 0) break;
        // Unsigned on purpose: a backward call wraps to a large value, and adding 0x02000000 below
        // folds both directions into one range test. Row 0 gives 0x2DEC4 - 0x14A08 = 0x194BC, well
        // inside; a displacement of -4 would become 0x01FFFFFC and pass too.
        const std::uint32_t displacement = row.font_call - (row.print_speech + kFontCallAt);
        if (displacement + 0x02000000u >= 0x04000000u) return false;
    }
    return true;
}
static_assert(font_calls_in_reach());

// Writes a list in stored order until an entry with offset 0, so PrintSpeech's own first halfword
// cannot be patched through a list. A place outside the window stops the run with a message;
// entries before it stay written and counted.
[[nodiscard]] bool apply_speech_patches(PatchRun& run, const WindowPtrs& section, std::uint32_t print_speech,
                          const SpeechPatch* patches) {
    for (const SpeechPatch* patch = patches; patch->offset != 0; ++patch) {
        if (!section.contains(print_speech + patch->offset, 2)) {
            out_printf("The \"PrintSpeech\" code isn't where it should be!\nAborting!\n");
            return false;
        }
        // Each value is one little-endian halfword: 0x9A00 is stored as 00 9A. The counter goes up
        // once per entry, so a second write to the same place counts again.
        put_le16(section.hack(print_speech + patch->offset), static_cast<std::uint16_t>(patch->value));
        ++run.nProcessorInstructions;
    }
    return true;
}

}  // namespace

// The first four bytes of the untouched routine. They are compared twice: in the original to
// identify the section, and in the hackable view just before the jump replaces them.
PlaceCheck print_speech_check(std::uint32_t print_speech) {
    return place_check(print_speech, {0x63, 0xA4, 0xD0, 0xFF});
}

std::array<PlaceCheck, 2> font_code_id_checks(std::uint32_t print_speech) {
    return {print_speech_check(print_speech),
            place_check(print_speech + kFontEndIdAt, {0x1F, 0x18})};
}

// Builds the three places that tie the code to this row's font: the call's displacement and the
// two halves of the parameter address. They are derived from the table, so a changed row changes
// what is expected here.
std::array<PlaceCheck, 3> font_parameter_checks(std::uint32_t print_speech,
                                                const Level12x12FontCode& row) {
    const std::uint32_t call_at = print_speech + kFontCallAt;
    std::array<PlaceCheck, 3> checks{};
    // The zeros are placeholders; the encoded call to the row's target is written over them next.
    // The encoding depends on call_at because the displacement is relative to the call itself.
    checks[0] = place_check(call_at, {0, 0, 0, 0});
    put_v810_word(checks[0].expected.data(), v810_jal(row.font_call, call_at));
    checks[0].mask = {0xFF, 0x03, 0xFF, 0xFF};  // the displacement, whatever the opcode
    // The pair loads high * 0x10000 plus the sign-extended low half: the high half takes back
    // what the sign of the low half takes away.
    const std::uint32_t high = (row.font_parameter + 0x8000u) >> 16;
    // Row 0 has 0x0EB784: the low half 0xB784 is negative when sign-extended, so the high half
    // becomes 0x0F, and 0xF0000 - 0x487C gives 0xEB784 again. Row 1 has 0x103BE0, whose low half
    // is positive, so its high half stays 0x10.
    const std::uint32_t low = row.font_parameter & 0xFFFFu;
    checks[1] = place_check(print_speech + kFontParamHighAt,
                            {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(high >> 8)});
    checks[2] = place_check(print_speech + kFontParamLowAt,
                            {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8)});
    return checks;
}

// Looks only at the original bytes, so earlier patching of the hackable view cannot make it fail.
// The code identity is tested before the font values, which gives each kind of mismatch its own
// message.
bool check_12x12_font_code(const WindowPtrs& section, std::uint32_t print_speech,
                           const Level12x12FontCode& row) {
    const std::uint32_t p = print_speech;
    // One range test serves all five places, since the ID bytes at 0x814 lie furthest from
    // PrintSpeech. It has to come first in the condition.
    if (!section.contains(p, kFontEndIdAt + 2) ||
        !original_holds_all(section, font_code_id_checks(p))) {
        out_printf("Font 12x12 code ID check failed in section 0x%08x!\n", row.section);
        return false;
    }
    if (!original_holds_all(section, font_parameter_checks(p, row))) {
        out_printf("Font 12x12 parameter data check failed in section 0x%08x!\n", row.section);
        return false;
    }
    return true;
}

bool patch_speech_options(PatchRun& run, const WindowPtrs& section, std::uint32_t print_speech) {
    // The original's bytes are not compared here: the font check and the refresh stand for it.
    if (!apply_speech_patches(run, section, print_speech, aPrintSpeechPatches)) return false;
    if (run.options.bHrm &&
        !apply_speech_patches(run, section, print_speech, aPrintSpeechHrmPatches)) {
        return false;
    }
    // Must follow the base list: both write offset 0x0AB2, and the later 0x41E4 has to replace
    // 0x41E3. Without the option the result is true and nothing more is written.
    return !run.options.bDbc4 ||
           apply_speech_patches(run, section, print_speech, aPrintSpeechDbc4Patches);
}

// Replaces the routine's first instruction with a jump to kVectorPrintSpeech. It needs the
// restored code: once the jump is in, the four expected bytes are gone and a second call is
// refused until the original is copied back.
bool patch_print_speech(const WindowPtrs& section, std::uint32_t print_speech) {
    if (!hackable_holds(section, print_speech_check(print_speech))) {
        out_printf("The \"PrintSpeech\" code isn't where it should be!\nAborting!\n");
        return false;
    }
    put_v810_word(section.hack(print_speech), v810_jr(kVectorPrintSpeech, print_speech));
    return true;
}

// Null means the row has no extra patches, which the caller treats as success.
const PatchRecord* level_dialogue_list(int row) {
    switch (row) {
    case 0: return aLevel0Patches;
    case 7: return aLevel7Patches;
    case 14: return aLevel14Patches;
    default: return nullptr;
    }
}

std::uint32_t level_dialogue_key(int row) {
    // Keeps the closing zero row out of reach as well: its index equals kLevelDialogueRows. A
    // result of 0 therefore means that there is no such row.
    if (row < 0 || row >= kLevelDialogueRows) return 0;
    return aLevel12x12FontCode[row].section;
}

// The window must belong to the row's section. The key is passed on to the script compiler, which
// compares it with the section in the script table before it loads the file.
bool patch_level_dialogue(PatchRun& run, int row, std::uint32_t key, const WindowPtrs& section) {
    if (level_dialogue_key(row) == 0) return false;  // the pass never hands out such a row
    const Level12x12FontCode& font = aLevel12x12FontCode[row];
    const std::uint32_t p = font.print_speech;
    if (!check_12x12_font_code(section, p, font)) return false;
    // Every run starts from the original code, so earlier patching of the area is undone.
    if (!copy_original_range(section, p, kCodeAreaSize)) {
        out_printf("The \"PrintSpeech\" code isn't where it should be!\nAborting!\n");
        return false;
    }
    // None of the listed offsets touches the first four bytes (the lowest is 0x0A22), so the entry
    // check in patch_print_speech still finds the original code after the options are written.
    if (!patch_speech_options(run, section, p) || !patch_print_speech(section, p)) return false;
    // A script can fail after some pointers and text are already stored, so the area is put back
    // below. Only the script area is restored there; the code patches stay in the view.
    if (!read_script_file(run, row, key, section)) {
        // The level's pointer table and messages are the game's own again; the script's
        // message is the result, whether or not the area could be restored.
        (void)copy_original_range(section, aLevelScriptLocations[row].table_address,
                                  kScriptAreaRestore);
        return false;
    }
    // Reached only once the script has compiled, so a failed script never gets the row's extra
    // patches.
    const PatchRecord* list = level_dialogue_list(row);
    return list == nullptr || apply_patch_list(run, list, section);
}

}  // namespace talv
