#include "edc.h"

#include <array>
#include <cstddef>

#include "common/byte_order.h"
#include "disc/edc_fold.h"

namespace talv {

namespace {

// Sixteen tables, so sixteen bytes go through in one step (half again as fast as eight on a
// sector): aEdcTables[0] is the plain byte-wise table, aEdcTables[k][b] the CRC of byte b
// followed by k zero bytes.
using EdcTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr EdcTables make_edc_tables() {
    EdcTables tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) ? kEdcPolynomialReflected : 0u);
        tables[0][b] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t previous = tables[k - 1][b];
            tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr EdcTables aEdcTables = make_edc_tables();

// Four bytes of a sixteen-byte step with `after` bytes of the step behind them: byte i of the
// word goes through table after + 3 - i.
std::uint32_t word_step(std::uint32_t word, std::size_t after) {
    const auto& t = aEdcTables;
    return t[after + 3][word & 0xFFu] ^ t[after + 2][(word >> 8) & 0xFFu] ^
           t[after + 1][(word >> 16) & 0xFFu] ^ t[after][word >> 24];
}

// Sixteen bytes a step through the tables, then one at a time.
std::uint32_t edc_by_tables(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 16; left -= 16, p += 16) {
        crc = word_step(get_le32(p) ^ crc, 12) ^ word_step(get_le32(p + 4), 8) ^
              word_step(get_le32(p + 8), 4) ^ word_step(get_le32(p + 12), 0);
    }
    for (; left > 0; --left, ++p) crc = (crc >> 8) ^ aEdcTables[0][(crc ^ *p) & 0xFFu];
    return crc;
}

}  // namespace

std::uint32_t edc_of(std::span<const std::uint8_t> bytes) {
    EdcFolded folded;
    if (!edc_fold(bytes, folded)) return edc_by_tables(0, bytes);
    return edc_by_tables(edc_by_tables(0, folded.block), bytes.subspan(folded.consumed));
}

}  // namespace talv
