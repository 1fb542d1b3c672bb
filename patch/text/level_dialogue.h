// Level dialogue pass (pass 4): per level section, check the 12x12 font code, refresh the
// code area from the original, patch and hook PrintSpeech, compile the level's script.
#pragma once

#include <array>
#include <cstdint>

#include "patch/driver/patch_record.h"
#include "patch/driver/place_check.h"
#include "patch/patch_run.h"

namespace talv {

// One row per level section; a row whose section is 0 ends the table.
struct Level12x12FontCode {
    std::uint32_t section;         // ISO offset of the level section
    std::uint32_t print_speech;    // RAM address of PrintSpeech (offset from the section)
    std::uint32_t code_end;        // PrintSpeech + 0x816; not read
    std::uint32_t font_call;       // target of the jump at PrintSpeech + 0x7E4
    std::uint32_t font_parameter;  // value loaded by the pair at PrintSpeech + 0x7CC / 0x7D0
};

extern const Level12x12FontCode aLevel12x12FontCode[];
inline constexpr int kLevelDialogueRows = 28;

// The dialogue compiler's rows, row for row with aLevel12x12FontCode; a row of 0s ends it.
struct ScriptLocation {
    std::uint32_t section;        // ISO offset of the level section
    std::uint32_t table_iso;      // section + table_address; not used by the compiler
    std::uint32_t table_address;  // RAM address of the message pointer table
    std::uint32_t message_count;  // entries in the pointer table
    std::uint32_t space;          // bytes for the messages, after the table
    const char* script_file;
    std::uint8_t verbose;         // print the "Processing" line
};

extern const ScriptLocation aLevelScriptLocations[];

// One halfword written at PrintSpeech + offset, low byte first. Offset 0 ends a table.
struct SpeechPatch {
    std::uint32_t offset;
    std::uint32_t value;  // low 16 bits are stored
};

extern const SpeechPatch aPrintSpeechPatches[];
extern const SpeechPatch aPrintSpeechHrmPatches[];
extern const SpeechPatch aPrintSpeechDbc4Patches[];

extern const PatchRecord aLevel0Patches[];
extern const PatchRecord aLevel7Patches[];
extern const PatchRecord aLevel14Patches[];

// The level list the pass applies after the script of a row (rows 0, 7 and 14), or nullptr.
[[nodiscard]] const PatchRecord* level_dialogue_list(int row);

inline constexpr std::uint32_t kCodeAreaSize = 0x20000;      // refreshed from PrintSpeech on
inline constexpr std::uint32_t kScriptAreaRestore = 0x4000;  // put back after a failed compile

// What check_12x12_font_code compares, at section offsets: PrintSpeech's first instruction and
// the font code's last (its ID), then the font call's displacement and the two halves of the
// font parameter as the instruction pair loads them.
[[nodiscard]] std::array<PlaceCheck, 2> font_code_id_checks(std::uint32_t print_speech);
[[nodiscard]] std::array<PlaceCheck, 3> font_parameter_checks(std::uint32_t print_speech,
                                                              const Level12x12FontCode& row);
// PrintSpeech's first instruction, which patch_print_speech checks again before its jr.
[[nodiscard]] PlaceCheck print_speech_check(std::uint32_t print_speech);

// Checks the font code at PrintSpeech (print_speech) in the original view of a section window.
[[nodiscard]] bool check_12x12_font_code(const WindowPtrs& section, std::uint32_t print_speech,
                                         const Level12x12FontCode& row);

// Writes the dialogue option halfwords at PrintSpeech in the hackable view (the options decide
// which tables). Fails only when a site lies outside the window.
[[nodiscard]] bool patch_speech_options(PatchRun& run, const WindowPtrs& section,
                                        std::uint32_t print_speech);

// Checks the refreshed PrintSpeech entry in the hackable view and writes the jr to 0xB20C.
[[nodiscard]] bool patch_print_speech(const WindowPtrs& section, std::uint32_t print_speech);

}  // namespace talv
