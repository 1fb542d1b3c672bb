// The game's 16 videos and the two track areas that hold them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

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

// 16 rows and an all-0 row; rewritten in place by the remix loop.
extern VideoRecord aVideoLocations[kVideoCount + 1];

struct VideoArea {
    std::uint32_t start;
    std::uint32_t next;  // next free ISO offset
    std::uint32_t end;   // first byte past the area
};

inline constexpr std::uint32_t kOldVideoAreaStart = 0x129000;
inline constexpr std::uint32_t kOldVideoAreaEnd = 0xD6A1800;
inline constexpr std::uint32_t kNewVideoAreaStart = 0x15C46000;
inline constexpr std::uint32_t kNewVideoAreaEnd = 0x16800000;

extern VideoArea g_OldVideoArea;
extern VideoArea g_NewVideoArea;

// The table and both areas as they are now, put back when it goes: a process that runs the
// remix more than once (talv-edition, the tests) starts each run from the same table.
class VideoTableSnapshot {
public:
    VideoTableSnapshot() : m_old(g_OldVideoArea), m_new(g_NewVideoArea) {
        std::copy(std::begin(aVideoLocations), std::end(aVideoLocations), std::begin(m_rows));
    }
    ~VideoTableSnapshot() {
        std::copy(std::begin(m_rows), std::end(m_rows), std::begin(aVideoLocations));
        g_OldVideoArea = m_old;
        g_NewVideoArea = m_new;
    }
    VideoTableSnapshot(const VideoTableSnapshot&) = delete;
    VideoTableSnapshot& operator=(const VideoTableSnapshot&) = delete;

private:
    VideoRecord m_rows[kVideoCount + 1];
    VideoArea m_old;
    VideoArea m_new;
};

}  // namespace talv
