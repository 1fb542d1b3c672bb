// A level section window over two buffers, for the level dialogue tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/byte_order.h"
#include "common/track_pair.h"
#include "patch/driver/v810.h"
#include "patch/text/level_dialogue.h"

namespace talv::test {

using Bytes = std::vector<std::uint8_t>;

// Section pointers with no misalignment: index k is byte k of both buffers. The original holds
// a pattern so that copies from it show; the hackable view starts as 0xEE.
struct FakeSection {
    Bytes original;
    Bytes hackable;

    explicit FakeSection(std::size_t size = 0x100000) : original(size), hackable(size, 0xEE) {
        for (std::size_t i = 0; i < size; ++i) {
            original[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8)) & 0xFF);
        }
    }
    WindowPtrs ptrs() { return {original.data(), hackable.data(), 0, original.size()}; }
    void put_orig(std::uint32_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) original[at++] = b;
    }
    void put_hack(std::uint32_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) hackable[at++] = b;
    }
    std::uint16_t hack_half(std::uint32_t at) const {
        return get_le16(hackable.data() + at);
    }
    Bytes hack_bytes(std::uint32_t at, std::size_t n) const {
        return {hackable.begin() + at, hackable.begin() + static_cast<std::ptrdiff_t>(at + n)};
    }
    Bytes orig_bytes(std::uint32_t at, std::size_t n) const {
        return {original.begin() + at, original.begin() + static_cast<std::ptrdiff_t>(at + n)};
    }
};

// The bytes a row's font check reads, in the original view.
inline void plant_font_code(FakeSection& s, const Level12x12FontCode& row) {
    const std::uint32_t p = row.print_speech;
    s.put_orig(p, {0x63, 0xA4, 0xD0, 0xFF});
    s.put_orig(p + 0x814, {0x1F, 0x18});
    put_v810_word(s.original.data() + p + 0x7E4, v810_jal(row.font_call, p + 0x7E4));
    const std::uint32_t high = (row.font_parameter + 0x8000u) >> 16;
    const std::uint32_t low = row.font_parameter & 0xFFFFu;
    s.put_orig(p + 0x7CC, {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(high >> 8)});
    s.put_orig(p + 0x7D0, {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8)});
}

}  // namespace talv::test
