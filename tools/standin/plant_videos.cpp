// Stand-in share: the 16 videos, overlay tables and subtitles/ MIX files.
//
// Every row of the video table gets a video at its ISO address with its frame count, a
// full-picture MIX file (13 rows) and a subs-only MIX file (2 rows) of as many frames. Frames
// are small by default, so a stand-in builds and remixes in moments. With the environment
// variable TALV_STANDIN_FULL_VIDEOS=1 the videos come close to the table's sizes instead (about
// 224 MB in all), for timing a full run. TALV_STANDIN_VIDEO_SCALE=F (a number over 0, F=1 being
// the full size) scales every frame of the full-size videos by F and keeps the frame counts, so
// a benchmark can measure a run's cost against the video bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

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

// The full-size videos' scale, or none for the small default ones. Throws on a scale that is
// not a number over 0 (the builder reports it and builds nothing).
std::optional<double> video_scale() {
    if (const char* text = std::getenv("TALV_STANDIN_VIDEO_SCALE")) {
        std::size_t used = 0;
        double scale = 0;
        try {
            scale = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || text[used] != '\0' || !(scale > 0)) {
            throw std::invalid_argument(std::string("TALV_STANDIN_VIDEO_SCALE is not a number over 0: ") +
                                        text);
        }
        return scale;
    }
    const char* full = std::getenv("TALV_STANDIN_FULL_VIDEOS");
    if (full != nullptr && std::strcmp(full, "1") == 0) return 1.0;
    return std::nullopt;
}

// Invented sound per frame, scaled with the picture so the whole frame grows by the scale.
std::size_t sound_bytes_for(double scale) {
    const double bytes = kFullSoundBytes * scale;
    return bytes > 16 ? static_cast<std::size_t>(bytes) : 16;
}

// Raw bytes per row that bring a frame near scale x bytes_per_frame: 13 rows average about
// 1.19 x row_bytes + 10 each (make_rows varies them), row 0 carries 130 more, then the sound.
std::size_t row_bytes_for(std::uint32_t bytes_per_frame, double scale) {
    // A little under the table's size, so the rebuilt videos keep some room in their areas.
    const double target =
        bytes_per_frame * 0.96 * scale - 4 - 130 - 13 * 10 - static_cast<double>(sound_bytes_for(scale));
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

// First byte past a video's place in the original: the next video's place, or the area's end.
std::uint32_t place_end(const VideoRecord& video) {
    std::uint32_t end = kOldVideoAreaEnd;
    for (const VideoRecord* other = aVideoLocations.data(); other->iso_address != 0; ++other) {
        if (other->iso_address > video.iso_address) end = std::min(end, other->iso_address);
    }
    return end;
}

void plant_overlay_tables(TrackImage& original) {
    // The tables as the game ships them: the original places, sizes and frame counts.
    const OverlayBlock block = build_overlay_video_block(aVideoLocations);
    for (const OverlayRecord* overlay = aOverlayLocations; overlay->region_start != 0; ++overlay) {
        original.put(overlay_block_iso(*overlay), block);
    }
}

}  // namespace

// Reads the video table as every run starts from it.
void plant_videos(TrackImage& original, const WorkFolder& work) {
    const std::optional<double> scale = video_scale();
    for (int row = 0; aVideoLocations[row].iso_address != 0; ++row) {
        const VideoRecord& video = aVideoLocations[row];
        const std::size_t row_bytes =
            scale ? row_bytes_for(video.size / video.frames, *scale) : kSmallRowBytes;
        const std::size_t sound_bytes = scale ? sound_bytes_for(*scale) : kSmallSoundBytes;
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
        // A scale too large would lay one video over the next, a track no disc has.
        if (video.iso_address + track.bytes().size() > place_end(video)) {
            throw std::length_error("video " + std::to_string(video.number) + " at this scale (" +
                                    std::to_string(track.bytes().size()) +
                                    " bytes) overruns its place in the track");
        }
        original.put(video.iso_address, track.bytes());
        work.write_bytes(video.mix_file, picture.bytes());
        work.write_bytes(video.subs_mix_file, subtitles.bytes());
    }
    plant_overlay_tables(original);
}

}  // namespace talv::standin
