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

// True when one of the eight bytes is 0xFE or 0xFF: only those can be stuffed on input or
// become 0xFF on output.
bool has_stuffing_candidate(std::uint64_t word) {
    const std::uint64_t t = ~(word | kOnes);  // 0x00 exactly where the byte was 0xFE or 0xFF
    return ((t - kOnes) & ~t & kHighs) != 0;
}

// Shifts the stored bit stream of `n` counted bytes at `in` right by one bit behind `carry`,
// destuffing the input and stuffing the output. Writes only with `Write`; returns the bytes
// it produces either way. `n` is signed so a stuffed 0xFF on the last counted byte ends the
// loop instead of wrapping (a checked chunk never has one: its last two counted bytes are
// trailer zeros).
template <bool Write>
std::size_t repack_row_bits(const std::uint8_t* in, std::int32_t n, std::uint8_t* out,
                            unsigned& carry) {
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
        const std::uint64_t word = load_be64(in);
        if (!has_stuffing_candidate(word)) {
            if constexpr (Write) {
                store_be64(out + written, (word >> 1) | (std::uint64_t{carry} << 56));
            }
            written += 8;
            carry = static_cast<unsigned>(word & 1) << 7;
            in += 8;
            n -= 8;
            continue;
        }
        const std::uint8_t* stop = in + 8;
        while (in < stop && n > 0) one_byte();
    }
    while (n > 0) one_byte();
    return written;
}

}  // namespace

std::uint8_t* merge_jpeg_row(const std::uint8_t* first, const std::uint8_t* second,
                             std::uint8_t* out, std::uint8_t* out_end) {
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
    const std::size_t fixed = kChunkHeaderSize + kFrameBitsBytes + 2 + kChunkTrailerSize;
    std::size_t bits_bytes = 2 * static_cast<std::size_t>(n);
    if (room < fixed + bits_bytes) {
        unsigned carry = first_carry;
        bits_bytes = repack_row_bits<false>(data, n, nullptr, carry);
    }
    if (room < fixed + bits_bytes) {
        out_printf("No buffer space for merged picture data!\nAborting!\n");
        return nullptr;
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
