// One entry of a static patch list, and the engine that applies a list to a window.
#pragma once

#include <cstdint>

#include "common/track_pair.h"
#include "place_check.h"

namespace talv {

struct PatchRecord;
struct PatchRun;

// A handler record's function: does its own checks, writes and counting, prints its own
// message on failure. The pointers travel with the window's bounds (see WindowPtrs).
using PatchHandler = bool (*)(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);

enum PatchKind : std::uint32_t {
    kPatchHandler = 0,
    kPatchByteString = 1,
    kPatch2ByteLiteral = 2,
    kPatch4ByteLiteral = 3,
    kPatchNop1 = 4,
    kPatchNop2 = 5,
    kPatchJmp = 6,
    kPatchJal = 7,
};

struct PatchRecord {
    std::uint32_t kind_len;     // bits 0-3 kind, bits 4-15 byte count of a byte string
    std::uint8_t check[2];      // original bytes at ram_offset and ram_offset + 1
    std::uint32_t ram_offset;   // 0 ends a list
    std::uint32_t value;        // literal (kinds 2, 3) or jump target (kinds 6, 7)
    const std::uint8_t* bytes;  // kind 1
    PatchHandler handler;       // kind 0

    constexpr std::uint32_t kind() const { return kind_len & 0xF; }
    constexpr std::uint32_t byte_count() const { return (kind_len >> 4) & 0xFFF; }
};

// Row builders, so each list reads as one aligned row per record.
constexpr PatchRecord patch_handler(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1,
                                    PatchHandler fn) {
    return {kPatchHandler, {c0, c1}, ram, 0, nullptr, fn};
}
constexpr PatchRecord patch_bytes(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1,
                                  const std::uint8_t* block, std::uint32_t count) {
    return {kPatchByteString | (count << 4), {c0, c1}, ram, 0, block, nullptr};
}
constexpr PatchRecord patch_lit2(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1,
                                 std::uint16_t literal) {
    return {kPatch2ByteLiteral, {c0, c1}, ram, literal, nullptr, nullptr};
}
constexpr PatchRecord patch_lit4(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1,
                                 std::uint32_t literal) {
    return {kPatch4ByteLiteral, {c0, c1}, ram, literal, nullptr, nullptr};
}
constexpr PatchRecord patch_nop1(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1) {
    return {kPatchNop1, {c0, c1}, ram, 0, nullptr, nullptr};
}
constexpr PatchRecord patch_nop2(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1) {
    return {kPatchNop2, {c0, c1}, ram, 0, nullptr, nullptr};
}
constexpr PatchRecord patch_jr(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1,
                               std::uint32_t target) {
    return {kPatchJmp, {c0, c1}, ram, target, nullptr, nullptr};
}
constexpr PatchRecord patch_jal(std::uint32_t ram, std::uint8_t c0, std::uint8_t c1,
                                std::uint32_t target) {
    return {kPatchJal, {c0, c1}, ram, target, nullptr, nullptr};
}
constexpr PatchRecord patch_end() { return {0, {0, 0}, 0, 0, nullptr, nullptr}; }

// Applies the records in order until the terminating record. False at the first record that
// fails (it has printed its message, or nothing for kinds 8 to 15, or for a record that does
// not lie inside the window, which prints its own).
[[nodiscard]] bool apply_patch_list(PatchRun& run, const PatchRecord* list, const WindowPtrs& window);

// The seven record operations (kinds 1 to 7).
[[nodiscard]] bool patch_byte_string(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool patch_2byte_literal(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool patch_4byte_literal(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool patch_nop1_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool patch_nop2_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool patch_jmp_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);
[[nodiscard]] bool patch_jal_instruction(PatchRun& run, const PatchRecord& record, const WindowPtrs& window);

// The record's check bytes as the place its operation compares.
constexpr PlaceCheck record_check(const PatchRecord& record) {
    return place_check(record.ram_offset, {record.check[0], record.check[1]});
}

// True when the original holds check[0], check[1] at ram_offset (both inside the window).
[[nodiscard]] bool check_bytes_match(const PatchRecord& record, const WindowPtrs& window);

}  // namespace talv
