// The places of the original track that talv-mix compares before it writes, and the overlays'
// video tables, which it rewrites without comparing, in ISO offsets as its own tables give
// them: what talv-edition's first step looks at.
#pragma once

#include <cstdint>
#include <vector>

namespace talv {

struct MixCheckedPlace {
    std::uint32_t iso = 0;
    std::vector<std::uint8_t> expected;  // every bit of each byte counts
    // An overlay's video-location block: not compared, but always rewritten (the twelfth video
    // moves to the new area whatever the inputs).
    bool video_table = false;
};

// The start of each video, then each overlay's video table, in the remix's table orders.
[[nodiscard]] std::vector<MixCheckedPlace> mix_checked_places();

}  // namespace talv
