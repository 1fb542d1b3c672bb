#include "ecc.h"

#include <array>
#include <cstring>

#include "disc/ecc_avx2.h"
#include "disc/ecc_layout.h"

namespace talv {

namespace {

using namespace ecc_layout;

constexpr unsigned kFieldOrder = 255;  // nonzero elements; α^255 = 1

struct FieldTables {
    std::array<std::uint8_t, kFieldOrder> exp{};
    std::array<std::uint8_t, 256> log{};
};

constexpr FieldTables make_field_tables() {
    FieldTables tables;
    unsigned value = 1;
    for (unsigned power = 0; power < kFieldOrder; ++power) {
        tables.exp[power] = static_cast<std::uint8_t>(value);
        tables.log[value] = static_cast<std::uint8_t>(power);
        value <<= 1;  // times α
        if (value & 0x100u) value ^= kFieldPolynomial;
    }
    tables.log[0] = 0xFF;
    return tables;
}

constexpr FieldTables aField = make_field_tables();

constexpr std::uint8_t field_mul(std::uint8_t a, std::uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return aField.exp[(aField.log[a] + aField.log[b]) % kFieldOrder];
}

// From the two syndrome equations, p0 ⊕ p1 = A and α·p0 ⊕ p1 = B (A and B the sums over the
// data), so (α ⊕ 1)·p0 = A ⊕ B: p0 is A ⊕ B times the inverse of α ⊕ 1.
constexpr std::array<std::uint8_t, 256> make_first_parity_table() {
    const std::uint8_t inverse = aField.exp[(kFieldOrder - aField.log[kAlpha ^ 1u]) % kFieldOrder];
    std::array<std::uint8_t, 256> table{};
    for (unsigned x = 0; x < 256; ++x) table[x] = field_mul(static_cast<std::uint8_t>(x), inverse);
    return table;
}

constexpr std::array<std::uint8_t, 256> aFirstParity = make_first_parity_table();

// Eight groups side by side, one in each byte, so one step of arithmetic serves eight groups.
using Lanes = std::uint64_t;
constexpr std::size_t kLaneBytes = sizeof(Lanes);
constexpr Lanes kLow7Bits = 0x7F7F7F7F7F7F7F7Full;
constexpr Lanes kLowBit = 0x0101010101010101ull;
constexpr Lanes kReduction = kFieldPolynomial & 0xFFu;

constexpr Lanes times_alpha(Lanes x) {
    return ((x & kLow7Bits) << 1) ^ (((x >> 7) & kLowBit) * kReduction);
}

// The two syndromes of Groups groups at once, group g in byte lane g, fed one byte of every
// group at a time: `plain` is the sum of the bytes, `weighted` Σ α^(count-1-i)·s_i by Horner's
// rule, so after the parity bytes too it is the second syndrome.
template <std::size_t Groups>
struct GroupSums {
    static constexpr std::size_t kFull = Groups / kLaneBytes;
    static constexpr std::size_t kTail = Groups % kLaneBytes;
    static constexpr std::size_t kWords = kFull + (kTail != 0 ? 1 : 0);

    std::array<Lanes, kWords> plain{};
    std::array<Lanes, kWords> weighted{};

    void add(std::span<const std::uint8_t, Groups> bytes) {
        for (std::size_t w = 0; w < kFull; ++w)
            add_lanes(w, load(bytes.data() + w * kLaneBytes, kLaneBytes));
        if constexpr (kTail != 0) add_lanes(kFull, load(bytes.data() + kFull * kLaneBytes, kTail));
    }

    [[nodiscard]] bool zero() const {
        Lanes any = 0;
        for (std::size_t w = 0; w < kWords; ++w) any |= plain[w] | weighted[w];
        return any == 0;
    }

    // After the data bytes: p0 of group g to first[g], p1 to second[g].
    void write_parity(std::span<std::uint8_t, Groups> first,
                      std::span<std::uint8_t, Groups> second) const {
        std::array<std::uint8_t, kWords * kLaneBytes> sum{};
        std::array<std::uint8_t, kWords * kLaneBytes> both{};
        for (std::size_t w = 0; w < kWords; ++w) {
            // Two more steps of α: the data's weights are α^(n+1-i), with p0 and p1 after it.
            const Lanes b = times_alpha(times_alpha(weighted[w]));
            const Lanes a_plus_b = plain[w] ^ b;
            std::memcpy(sum.data() + w * kLaneBytes, &plain[w], kLaneBytes);
            std::memcpy(both.data() + w * kLaneBytes, &a_plus_b, kLaneBytes);
        }
        for (std::size_t g = 0; g < Groups; ++g) {
            const std::uint8_t p0 = aFirstParity[both[g]];
            first[g] = p0;
            second[g] = static_cast<std::uint8_t>(sum[g] ^ p0);
        }
    }

    // One byte of each of the groups in lane word w.
    void add_lanes(std::size_t w, Lanes s) {
        plain[w] ^= s;
        weighted[w] = times_alpha(weighted[w]) ^ s;
    }

private:
    static Lanes load(const std::uint8_t* bytes, std::size_t count) {
        Lanes lanes = 0;
        std::memcpy(&lanes, bytes, count);
        return lanes;
    }
};

using PSums = GroupSums<kPGroups>;
using QSums = GroupSums<kQGroups>;

void add_p_data(std::span<const std::uint8_t, kEccBlockBytes> block, PSums& p) {
    for (std::size_t row = 0; row < kPDataRows; ++row)
        p.add(block.subspan(row * kPGroups).first<kPGroups>());
}

Lanes word_at(const std::uint8_t* bytes, std::uint16_t offset) {
    std::uint16_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    return word;
}

// Each column's words put together in registers: stored two bytes at a time and read back
// eight, the column stalled on every read.
void add_q_data(std::span<const std::uint8_t, kEccBlockBytes> block, QSums& q) {
    constexpr std::size_t kWordsPerLanes = kLaneBytes / 2;
    constexpr std::size_t kFullLanes = (kQGroups / 2) / kWordsPerLanes;
    const std::uint8_t* b = block.data();
    for (const auto& offsets : aQColumnOffsets) {
        std::size_t d = 0;
        for (std::size_t w = 0; w < kFullLanes; ++w, d += kWordsPerLanes) {
            q.add_lanes(w, word_at(b, offsets[d]) | word_at(b, offsets[d + 1]) << 16 |
                               word_at(b, offsets[d + 2]) << 32 | word_at(b, offsets[d + 3]) << 48);
        }
        Lanes tail = 0;
        for (unsigned shift = 0; d < offsets.size(); ++d, shift += 16)
            tail |= word_at(b, offsets[d]) << shift;
        q.add_lanes(kFullLanes, tail);
    }
}

}  // namespace

void encode_ecc(std::span<std::uint8_t, kEccBlockBytes> block) {
    if (encode_ecc_avx2(block)) return;
    PSums p;
    add_p_data(block, p);
    p.write_parity(block.subspan(kEccPOffset).first<kPGroups>(),
                   block.subspan(kEccPOffset + kPGroups).first<kPGroups>());
    QSums q;
    add_q_data(block, q);
    q.write_parity(block.subspan(kEccQOffset).first<kQGroups>(),
                   block.subspan(kEccQOffset + kQGroups).first<kQGroups>());
}

bool ecc_whole(std::span<const std::uint8_t, kEccBlockBytes> block) {
    if (bool whole = false; ecc_whole_avx2(block, whole)) return whole;
    PSums p;
    add_p_data(block, p);
    p.add(block.subspan(kEccPOffset).first<kPGroups>());
    p.add(block.subspan(kEccPOffset + kPGroups).first<kPGroups>());
    if (!p.zero()) return false;
    QSums q;
    add_q_data(block, q);
    q.add(block.subspan(kEccQOffset).first<kQGroups>());
    q.add(block.subspan(kEccQOffset + kQGroups).first<kQGroups>());
    return q.zero();
}

std::uint8_t gf_exp(unsigned power) { return aField.exp[power % kFieldOrder]; }

std::uint8_t gf_log(std::uint8_t value) { return aField.log[value]; }

std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b) { return field_mul(a, b); }

}  // namespace talv
