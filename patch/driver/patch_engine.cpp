/*
 * Applies a static list of patch records to one mapped window. The list walker picks an operation
 * by the record's kind; the operation tests the window bounds and the two check bytes, writes to
 * the hackable side and adds one to a counter in the run. Handler records go to their own function
 * instead. The first failure ends the walk, and records applied before it stay written.
 */
#include <cstring>

#include "common/byte_order.h"
#include "handler_checks.h"
#include "patch/patch_run.h"
#include "patch_record.h"
#include "v810.h"

namespace talv {

namespace {

// Check bytes first, then that the whole write fits the window, then write: a failing record
// leaves none of its bytes behind.
[[nodiscard]] bool check_and_reach(const char* name, const char* mismatch_name, const PatchRecord& record,
                     const WindowPtrs& window, std::size_t write_count) {
    // The two check bytes are compared even when fewer are written, so a string of 0 or 1 bytes
    // still needs 2 inside the window; one of 12 needs 12.
    const std::size_t span = write_count > 2 ? write_count : 2;
    // The bounds test stands first, and && skips the compare when it fails, so check bytes are not
    // compared for a record that does not fit.
    return handler_reaches(name, record.ram_offset, window, 0, span) &&
           handler_matches(mismatch_name, record, window);
}

}  // namespace

bool check_bytes_match(const PatchRecord& record, const WindowPtrs& window) {
    return original_holds(window, record_check(record));
}

bool patch_byte_string(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    const std::size_t count = record.byte_count();
    // Kinds 1 to 3 share one mismatch message.
    if (!check_and_reach("patch_byte_string", "patch_2byte_literal", record, window, count)) {
        return false;
    }
    // An empty string still has its check bytes compared and is counted. The copy is skipped
    // because memcpy must not be given a null pointer, even for zero bytes.
    if (count != 0) std::memcpy(window.hack(record.ram_offset), record.bytes, count);
    ++run.nTextStringGroups;
    return true;
}

bool patch_2byte_literal(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_and_reach("patch_2byte_literal", "patch_2byte_literal", record, window, 2)) {
        return false;
    }
    // Only the low 16 bits of value are stored, low byte first: 0x1234 is written as 34 12.
    put_le16(window.hack(record.ram_offset), static_cast<std::uint16_t>(record.value));
    ++run.nProcessorInstructions;
    return true;
}

// Four bytes are overwritten, but only the first two are compared with the original; the same
// holds for the other 4-byte operations.
bool patch_4byte_literal(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_and_reach("patch_4byte_literal", "patch_2byte_literal", record, window, 4)) {
        return false;
    }
    put_le32(window.hack(record.ram_offset), record.value);
    ++run.nProcessorInstructions;
    return true;
}

bool patch_nop1_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_and_reach("patch_nop1_instruction", "patch_nop1_instruction", record, window,
                         2)) {
        return false;
    }
    put_le16(window.hack(record.ram_offset), V810_NOP);
    ++run.nProcessorInstructions;
    return true;
}

bool patch_nop2_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_and_reach("patch_nop2_instruction", "patch_nop2_instruction", record, window,
                         4)) {
        return false;
    }
    std::uint8_t* p = window.hack(record.ram_offset);
    // Both halves are filled, since the leftover second half of a 4-byte instruction would be
    // decoded as an instruction of its own.
    put_le16(p, V810_NOP);
    put_le16(p + 2, V810_NOP);
    ++run.nProcessorInstructions;  // one for the pair
    return true;
}

bool patch_jmp_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_and_reach("patch_jmp_instruction", "patch_jmp_instruction", record, window, 4)) {
        return false;
    }
    // The V810 jump is relative, so the encoder needs the instruction's own address besides the
    // target: from 0x9000 to 0x9100 is 0x100 ahead. Moving a record to another offset therefore
    // changes the encoded word.
    put_v810_word(window.hack(record.ram_offset), v810_jr(record.value, record.ram_offset));
    ++run.nProcessorInstructions;
    return true;
}

bool patch_jal_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!check_and_reach("patch_jal_instruction", "patch_jal_instruction", record, window, 4)) {
        return false;
    }
    // Relative like the jump above, but JAL also leaves the return address in the link register,
    // so the target can return to the code after it.
    put_v810_word(window.hack(record.ram_offset), v810_jal(record.value, record.ram_offset));
    ++run.nProcessorInstructions;
    return true;
}

bool apply_patch_list(PatchRun& run, const PatchRecord* list, const WindowPtrs& window) {
    using Operation = bool (*)(PatchRun&, const PatchRecord&, const WindowPtrs&);
    // Indexed by kind, so the order must follow the values of PatchKind. Slot 0 is never called,
    // because the loop sends kind 0 to the record's handler.
    static constexpr Operation aOperations[8] = {
        nullptr,  // handler records call their own function
        patch_byte_string,      patch_2byte_literal,    patch_4byte_literal,
        patch_nop1_instruction, patch_nop2_instruction, patch_jmp_instruction,
        patch_jal_instruction,
    };
    // Only an offset of 0 stops the walk, so each list must finish with patch_end(). A list
    // holding just that record succeeds without writing.
    for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
        const std::uint32_t kind = record->kind();
        // The kind field is four bits wide and can hold up to 15, so this must come before the
        // table is indexed.
        if (kind > 7) return false;
        const bool ok = kind == kPatchHandler ? record->handler(run, *record, window)
                                              : aOperations[kind](run, *record, window);
        if (!ok) return false;
    }
    return true;
}

}  // namespace talv
