#include "edc.h"

#include <array>
#include <cstddef>

#include "common/byte_order.h"

namespace talv {

namespace {

// Eight tables, so eight bytes go through in one step: aEdcTables[0] is the plain byte-wise
// table, aEdcTables[k][b] the CRC of byte b followed by k zero bytes.
using EdcTables = std::array<std::array<std::uint32_t, 256>, 8>;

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

}  // namespace

std::uint32_t edc_of(std::span<const std::uint8_t> bytes) {
    const auto& t = aEdcTables;
    std::uint32_t crc = 0;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) {
        const std::uint32_t low = get_le32(p) ^ crc;
        const std::uint32_t high = get_le32(p + 4);
        crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
              t[4][low >> 24] ^ t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^
              t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; left > 0; --left, ++p) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFFu];
    return crc;
}

}  // namespace talv
