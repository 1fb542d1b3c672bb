// The names and sizes every step of talv-edition agrees on.
#pragma once

#include <cstdint>

namespace talv {

// The original's data track: 0x15C46000 bytes of 2048-byte sectors (the new video area begins
// where they end).
inline constexpr std::uint64_t kOriginalTrackBytes = 0x15C46000;

// The edition is built under this name and renamed to "../english-cd/talvoren02.iso" only
// once it is checked, so that name always holds the last good edition or nothing.
inline constexpr char kEditionDraftPath[] = "../english-cd/talvoren02.iso.draft";
// The folder the edition is built in, for its free space.
inline constexpr char kEditionFolder[] = "../english-cd/";

}  // namespace talv
