// Dialogue script compiler: one English dialogue script into a level section's message pointer
// table, messages and filler.
#pragma once

#include <cstdint>

#include "common/track_pair.h"
#include "message_lines.h"
#include "patch/patch_run.h"

namespace talv {

inline constexpr std::int32_t kDialogueLineWarnLength = kMessageLineWarnLength;
inline constexpr std::int32_t kDialogueMaxEolDelay = 63;     // stored as 256 minus the delay

// What the compiler reads of a row of aLevelScriptLocations.
struct DialogueScriptRow {
    std::uint32_t section;        // ISO offset of the level section
    std::uint32_t table_address;  // RAM address (section offset) of the pointer table
    std::uint32_t message_count;  // entries in the table; the script must hold this many
    std::uint32_t space;          // bytes for the messages, from the first byte after the table
    const char* script_file;
    std::uint8_t verbose;         // print the "Processing" line on success
};

// Compiles row.script_file into the hackable view of section (section form: index = RAM
// address). Fails with the mismatch message when row.section differs from iso_offset. Writes
// only inside the row's table and space, and only where section contains them.
[[nodiscard]] bool compile_script_file(PatchRun& run, const DialogueScriptRow& row,
                                       std::uint32_t iso_offset, const WindowPtrs& section);

// Row `row` of aLevelScriptLocations (the level dialogue pass's table) compiled as above.
[[nodiscard]] bool read_script_file(PatchRun& run, int row, std::uint32_t iso_offset,
                                    const WindowPtrs& section);

}  // namespace talv
