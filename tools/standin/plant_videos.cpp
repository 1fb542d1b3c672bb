// Stand-in share: the 16 videos, overlay tables and subtitles/ MIX files.
//
// Every row of the video table gets a video at its ISO address with its frame count, a
// full-picture MIX file (13 rows) and a subs-only MIX file (2 rows) of as many frames. Frames
// are small by default, so a stand-in builds and remixes in moments. With the environment
// variable TALV_STANDIN_FULL_VIDEOS=1 the videos come close to the table's sizes instead (about
// 224 MB in all), for timing a full run.
#include <cstdlib>
#include <cstring>

#include "contributions.h"
#include "mix/driver/overlay_table.h"
#include "mix/driver/video_table.h"
#include "video_builder.h"

namespace talv::standin {

namespace {

constexpr std::size_t kSmallRowBytes = 24;
constexpr std::size_t kSmallSoundBytes = 96;
constexpr std::size_t kFullSoundBytes = 2048;
constexpr std::size_t kSubtitleRowBytes = 12;

bool full_size_videos() {
    const char* value = std::getenv("TALV_STANDIN_FULL_VIDEOS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Raw bytes per row that bring a frame near bytes_per_frame: 13 rows average about
// 1.19 x row_bytes + 10 each (make_rows varies them), row 0 carries 130 more, then the sound.
std::size_t row_bytes_for(std::uint32_t bytes_per_frame) {
    // A little under the table's size, so the rebuilt videos keep some room in their areas.
    const double target = bytes_per_frame * 0.96 - 4 - 130 - 13 * 10 - kFullSoundBytes;
    return target > 16 ? static_cast<std::size_t>(target / (13 * 1.19)) : 16;
}

// Subtitle rows; every tenth frame has length fields of 60 and 80, which the subtitle-row
// rule turns into the second row twice.
Chunks subtitle_rows(std::uint32_t frame, std::uint32_t seed) {
    if (frame % 10 == 9) {
        const Bytes first(58, 0x11);
        const Bytes second(78, 0x22);
        return {make_chunk(0xFFF8, first), make_chunk(0xFFF8, second)};
    }
    return make_rows(2, kSubtitleRowBytes, seed, false);
}

void plant_overlay_tables(TrackImage& original) {
    // The tables as the game ships them: the original places, sizes and frame counts.
    const OverlayBlock block = build_overlay_video_block(aVideoLocations);
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        original.put(overlay->region_start + overlay->table_ram - 0x10000, block);
    }
}

}  // namespace

// Reads the video table as it stands at program start (a run rewrites it in place).
void plant_videos(TrackImage& original, const WorkFolder& work) {
    const bool full = full_size_videos();
    for (int row = 0; aVideoLocations[row].iso_address != 0; ++row) {
        const VideoRecord& video = aVideoLocations[row];
        const std::size_t row_bytes =
            full ? row_bytes_for(video.size / video.frames) : kSmallRowBytes;
        const std::size_t sound_bytes = full ? kFullSoundBytes : kSmallSoundBytes;
        VideoBuilder track;
        MixBuilder picture(13);
        MixBuilder subtitles(2);
        for (std::uint32_t frame = 0; frame < video.frames; ++frame) {
            const std::uint32_t seed = static_cast<std::uint32_t>(row) * 100003u + frame;
            track.add_standin_frame(row_bytes, sound_bytes, seed);
            picture.add_standin_frame(kSmallRowBytes, seed ^ 0x5A5A5A5Au);
            const Bytes skip1(6, static_cast<std::uint8_t>(frame));
            const Bytes skip2(3, static_cast<std::uint8_t>(row));
            subtitles.add_frame(subtitle_rows(frame, seed ^ 0xA5A5A5A5u), skip1, skip2);
        }
        original.put(video.iso_address, track.bytes());
        work.write_bytes(video.mix_file, picture.bytes());
        work.write_bytes(video.subs_mix_file, subtitles.bytes());
    }
    plant_overlay_tables(original);
}

}  // namespace talv::standin
