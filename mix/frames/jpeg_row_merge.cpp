// merge_jpeg_row: the one place where row bits are repacked, one bit to the right.
#include <bit>
#include <cstring>

#include "common/output.h"
#include "mix/frames/frame_merger.h"

namespace talv {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t load_be64(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

void store_be64(std::uint8_t* p, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof word);
}

// 0x80 in each byte that is 0xFE or 0xFF (only those can be stuffed on input or become 0xFF
// on output), 0 elsewhere: the low seven bits plus 2 reach 0x80 just for 0x7E and 0x7F, and
// never carry into the next byte.
std::uint64_t stuffing_candidates(std::uint64_t word) {
    return ((word & ~kHighs) + 2 * kOnes) & word & kHighs;
}

// Shifts the stored bit stream of `n` counted bytes at `in` right by one bit behind `carry`,
// destuffing the input and stuffing the output. Writes only with `Write`; returns the bytes
// it produces either way. `n` is signed so a stuffed 0xFF on the last counted byte ends the
// loop instead of wrapping (a checked chunk never has one: its last two counted bytes are
// trailer zeros).
template <bool Write>
std::size_t repack_row_bits(const std::uint8_t* in, std::int32_t n, std::uint8_t* out,
                            unsigned& carry_in_out) {
    // A local, not the reference: every byte store may alias what a reference points to, which
    // would keep the carry in memory.
    unsigned carry = carry_in_out;
    std::size_t written = 0;
    auto one_byte = [&] {
        const unsigned b = *in++;
        --n;
        if (b == 0xFF) {
            ++in;  // the stuffed 0x00 carries no bits
            --n;
        }
        const unsigned o = carry | (b >> 1);
        if constexpr (Write) out[written] = static_cast<std::uint8_t>(o);
        ++written;
        if (o == 0xFF) {
            if constexpr (Write) out[written] = 0x00;
            ++written;
        }
        carry = (b << 7) & 0xFF;
    };
    while (n >= 8) {
        if (n >= 32) {
            // Four words at once: each word's incoming bit is the last bit of the word before,
            // so the four shifts do not wait on each other.
            const std::uint64_t w0 = load_be64(in);
            const std::uint64_t w1 = load_be64(in + 8);
            const std::uint64_t w2 = load_be64(in + 16);
            const std::uint64_t w3 = load_be64(in + 24);
            if ((stuffing_candidates(w0) | stuffing_candidates(w1) | stuffing_candidates(w2) |
                 stuffing_candidates(w3)) == 0) {
                if constexpr (Write) {
                    store_be64(out + written, (w0 >> 1) | (std::uint64_t{carry} << 56));
                    store_be64(out + written + 8, (w1 >> 1) | (w0 << 63));
                    store_be64(out + written + 16, (w2 >> 1) | (w1 << 63));
                    store_be64(out + written + 24, (w3 >> 1) | (w2 << 63));
                }
                written += 32;
                carry = static_cast<unsigned>(w3 & 1) << 7;
                in += 32;
                n -= 32;
                continue;
            }
        }
        const std::uint64_t word = load_be64(in);
        const std::uint64_t candidates = stuffing_candidates(word);
        // Bytes before the first candidate (the first in memory is the word's top byte).
        const int clean = candidates == 0 ? 8 : std::countl_zero(candidates) / 8;
        if (clean > 0) {
            // All eight shifted bytes are stored; those past `clean` are rewritten next. The row
            // still gets a byte for the candidate, the carry byte and the trailer, so the store
            // stays inside what the row's own output covers.
            if constexpr (Write) {
                store_be64(out + written, (word >> 1) | (std::uint64_t{carry} << 56));
            }
            written += static_cast<std::size_t>(clean);
            carry = static_cast<unsigned>(in[clean - 1] & 1) << 7;
            in += clean;
            n -= clean;
        }
        if (clean < 8) one_byte();
    }
    while (n > 0) one_byte();
    carry_in_out = carry;
    return written;
}

}  // namespace

std::uint8_t* merge_jpeg_row(const std::uint8_t* first, const std::uint8_t* second,
                             std::uint8_t* out, std::uint8_t* out_end, RowOutput output) {
    if (chunk_type(first) != kChunkTypeFirstRow) {
        out_printf("merge_jpeg_row - 1st line of data is wrong type!\n");
        return nullptr;
    }
    if (chunk_length(first) < kMinFirstRowLength) {
        out_printf("merge_jpeg_row - 1st line of data is too short!\n");
        return nullptr;
    }
    if (chunk_type(second) != kChunkTypeOtherRow) {
        out_printf("merge_jpeg_row - 2nd line of data is wrong type!\n");
        return nullptr;
    }
    const std::int32_t n = chunk_length(second);  // L, not L - 2: takes two trailer zeros too
    const std::uint8_t* data = second + kChunkHeaderSize;
    const unsigned first_carry = first[kChunkHeaderSize + kFrameBitsBytes] & 0x80u;

    // Each counted byte gives at most two; the exact count is needed only near the end.
    const std::size_t room = static_cast<std::size_t>(out_end - out);
    auto chunk_bytes = [](std::size_t bits_bytes) {
        const std::size_t length = 2 + kFrameBitsBytes + bits_bytes + 1;  // + the last carry
        return 2 + length + (length & 1) + kChunkTrailerSize;              // even, with trailer
    };
    std::size_t needed = chunk_bytes(2 * static_cast<std::size_t>(n));
    if (room < needed || output == RowOutput::kSizesOnly) {
        unsigned carry = first_carry;
        needed = chunk_bytes(repack_row_bits<false>(data, n, nullptr, carry));
    }
    if (room < needed) {
        out_printf("No buffer space for merged picture data!\nAborting!\n");
        return nullptr;
    }
    if (output == RowOutput::kSizesOnly) {
        // The length field the store below would write: all but the type and the trailer.
        if (needed - 2 - kChunkTrailerSize > 0xFFFF) {
            out_printf("merge_jpeg_row - merged line of data is too long!\n");
            return nullptr;
        }
        return out + needed;
    }

    out[0] = 0xFF;
    out[1] = 0xFF;
    std::memcpy(out + kChunkHeaderSize, first + kChunkHeaderSize, kFrameBitsBytes);
    std::uint8_t* pos = out + kChunkHeaderSize + kFrameBitsBytes;
    unsigned carry = first_carry;
    pos += repack_row_bits<true>(data, n, pos, carry);
    *pos++ = static_cast<std::uint8_t>(carry);  // 0x80 or 0x00, never needs stuffing
    if (((pos - (out + 2)) & 1) != 0) *pos++ = 0x00;
    const std::size_t length = static_cast<std::size_t>(pos - (out + 2));
    if (length > 0xFFFF) {
        out_printf("merge_jpeg_row - merged line of data is too long!\n");
        return nullptr;
    }
    put_be16(out + 2, static_cast<std::uint16_t>(length));
    std::memset(pos, 0, kChunkTrailerSize);
    return pos + kChunkTrailerSize;
}

}  // namespace talv
