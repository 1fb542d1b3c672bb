// Smallest well-formed videos and MIX files, and a sparse pair of tracks holding them, for the
// remix loop's tests. Every frame has 13 rows: row 0 carries the 130 data bytes that hold the
// frame bits, rows 1 to 12 hold no row data (L = 2).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mix/driver/video_table.h"
#include "tests/support/test_support.h"

namespace talv::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kFixtureTrackSize = 0x15C46000;

inline void put_chunk(Bytes& out, std::uint16_t type, const Bytes& data) {
    const std::uint16_t length = static_cast<std::uint16_t>(data.size() + 2);
    out.push_back(static_cast<std::uint8_t>(type >> 8));  // type, big-endian
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(static_cast<std::uint8_t>(length >> 8));  // L, big-endian
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), 8, 0x00);  // trailer
}

// 13 rows: 142 bytes of row 0, then 12 empty rows of 12 bytes: 286 bytes. The last row can
// carry last_row_bytes of data (bytes below 0xFF, so no stuffing).
inline Bytes picture_rows(int chunks, std::size_t last_row_bytes = 0) {
    Bytes rows;
    Bytes frame_bits(130);
    for (std::size_t i = 0; i < frame_bits.size(); ++i)
        frame_bits[i] = static_cast<std::uint8_t>(i);
    put_chunk(rows, 0xFFFF, frame_bits);
    for (int row = 1; row < chunks; ++row) {
        put_chunk(rows, 0xFFF8, Bytes(row == chunks - 1 ? last_row_bytes : 0, 0x5A));
    }
    return rows;
}

inline constexpr std::uint32_t kTrackPictureSize = 286;
// In mode -m1 a frame comes out as: merged row 0 (144 bytes: length 134), track rows 2 to 11
// (120) and the two subtitle rows (24): 288 bytes of picture.
inline constexpr std::uint32_t kRemixedPictureSize = 288;

// frames frames of P = 286 (plus row12_bytes) and S = sound bytes. Mode -m1 drops row 12.
inline Bytes track_video(std::uint32_t frames, std::uint16_t sound = 4,
                         std::size_t row12_bytes = 0) {
    const Bytes rows = picture_rows(13, row12_bytes);
    Bytes video;
    for (std::uint32_t i = 0; i < frames; ++i) {
        video.push_back(static_cast<std::uint8_t>(rows.size()));
        video.push_back(static_cast<std::uint8_t>(rows.size() >> 8));
        video.push_back(static_cast<std::uint8_t>(sound));
        video.push_back(static_cast<std::uint8_t>(sound >> 8));
        video.insert(video.end(), rows.begin(), rows.end());
        for (std::uint16_t k = 0; k < sound; ++k) video.push_back(static_cast<std::uint8_t>(i + k));
    }
    return video;
}

// A MIX file of frames frames, each with chunks rows and type-1/type-2 sections of 4 and 2 bytes.
// A file of whole pictures can carry last_row_bytes of data in its last row.
inline Bytes mix_file(std::uint32_t frames, int chunks, std::size_t last_row_bytes = 0) {
    const Bytes rows = chunks == 2 ? Bytes{} : picture_rows(chunks, last_row_bytes);
    Bytes picture = rows;
    if (chunks == 2) {
        put_chunk(picture, 0xFFF8, {});
        put_chunk(picture, 0xFFF8, {});
    }
    Bytes file(52, 0);
    file[37] = static_cast<std::uint8_t>(chunks);  // C
    auto entry = [&file](std::uint16_t size, std::uint16_t type) {
        file.push_back(static_cast<std::uint8_t>(size));
        file.push_back(static_cast<std::uint8_t>(size >> 8));
        file.push_back(static_cast<std::uint8_t>(type));
        file.push_back(static_cast<std::uint8_t>(type >> 8));
    };
    for (std::uint32_t i = 0; i < frames; ++i) {
        entry(static_cast<std::uint16_t>(picture.size()), 3);
        entry(4, 1);
        entry(2, 2);
    }
    entry(0, 5);
    file.resize((file.size() + 2047) / 2048 * 2048, 0);  // frame data from a 2048 boundary
    for (std::uint32_t i = 0; i < frames; ++i) {
        file.insert(file.end(), picture.begin(), picture.end());
        file.insert(file.end(), {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2});
    }
    return file;
}

// Sparse tracks: the bulk stays a hole.
inline void write_track(const std::filesystem::path& path,
                        const std::map<std::uint32_t, Bytes>& planted,
                        std::uint64_t size = kFixtureTrackSize) {
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(path, size);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, bytes] : planted) {
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
}

// root/english-cd/ holds the two tracks, root/work/subtitles/ the MIX files; the programs run in
// root/work. Every row of the video table (the program's, or one a test changed) gets a video
// and both MIX files with its frame count.
class RemixFolder {
public:
    explicit RemixFolder(const std::filesystem::path& root,
                         const VideoTable& table = aVideoLocations)
        : m_root(root) {
        std::filesystem::create_directories(root / "english-cd");
        std::filesystem::create_directories(root / "work" / "subtitles");
        for (const VideoRecord* row_at = table.data(); row_at->iso_address != 0; ++row_at) {
            const VideoRecord& row = *row_at;
            planted[row.iso_address] = track_video(row.frames);
            write_file(work() / row.subs_mix_file, mix_file(row.frames, 2));
            write_file(work() / row.mix_file, mix_file(row.frames, 13));
        }
    }
    void write_tracks() const {
        write_track(original(), planted);
        write_track(hackable(), planted);
    }
    std::filesystem::path work() const { return m_root / "work"; }
    std::filesystem::path original() const {
        return m_root / "english-cd" / "talvoren02.iso.original";
    }
    std::filesystem::path hackable() const { return m_root / "english-cd" / "talvoren02.iso"; }

    std::map<std::uint32_t, Bytes> planted;

private:
    std::filesystem::path m_root;
};

}  // namespace talv::test
