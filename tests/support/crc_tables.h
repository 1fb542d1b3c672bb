// Block CRC tables of bytes in memory, as a read pass over a file holding them gives: the
// figures the tests hold the read passes to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "edition/run/track_crc.h"

namespace talv::test {

inline BlockCrcs block_table(std::span<const std::uint8_t> bytes,
                             std::size_t block_bytes = kCrcBlockBytes) {
    BlockCrcs table{block_bytes, bytes.size(), {}};
    for (std::size_t at = 0; at < bytes.size(); at += block_bytes) {
        table.crcs.push_back(crc32_of(bytes.subspan(at, std::min(block_bytes, bytes.size() - at))));
    }
    return table;
}

}  // namespace talv::test
