// The game's 16 videos and the two track areas that hold them.
#pragma once

#include <array>
#include <cstdint>

namespace talv {

inline constexpr std::uint32_t kDiscSectorBias = 0x3DF000;  // ISO offset + bias = disc offset

struct VideoRecord {
    std::uint32_t iso_address;  // original place on entry, new place once done; 0 ends the table
    std::uint32_t disc_sector;  // (original ISO address + 0x3DF000) / 2048, for reference only
    std::uint32_t size;         // original size on entry, rebuilt (unpadded) size once done
    std::uint32_t frames;
    std::uint32_t number;
    std::uint8_t new_area;      // 1: the rebuilt video goes into the new video area
    const char* mix_file;       // whole picture of every frame
    const char* subs_mix_file;  // subtitle rows only
};

inline constexpr int kVideoCount = 16;

// 16 rows and an all-0 row.
using VideoTable = std::array<VideoRecord, kVideoCount + 1>;

// The videos as the original track holds them. A run copies the rows and rewrites its copy.
extern const VideoTable aVideoLocations;

struct VideoArea {
    std::uint32_t start;
    std::uint32_t next;  // next free ISO offset
    std::uint32_t end;   // first byte past the area
};

inline constexpr std::uint32_t kOldVideoAreaStart = 0x129000;
inline constexpr std::uint32_t kOldVideoAreaEnd = 0xD6A1800;
inline constexpr std::uint32_t kNewVideoAreaStart = 0x15C46000;
inline constexpr std::uint32_t kNewVideoAreaEnd = 0x16800000;

// Both areas as a run starts with them: nothing placed yet.
inline constexpr VideoArea kOldVideoAreaAtStart = {kOldVideoAreaStart, kOldVideoAreaStart,
                                                   kOldVideoAreaEnd};
inline constexpr VideoArea kNewVideoAreaAtStart = {kNewVideoAreaStart, kNewVideoAreaStart,
                                                   kNewVideoAreaEnd};

// Where a remix placed its rows: each area's `next` ends the videos placed in it.
struct RemixAreas {
    VideoArea old_area = kOldVideoAreaAtStart;
    VideoArea new_area = kNewVideoAreaAtStart;
};

inline constexpr std::uint64_t kRemixedTrackSize = 0x16800000;  // 360 MB

}  // namespace talv
