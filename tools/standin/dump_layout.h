// The stand-in as a whole disc, as a player's dump holds it: a short audio track, the data
// track (the original's sectors between a pregap and a postgap) and a closing audio track, and
// how a dump's files cut it up. Sectors are counted from the disc's first (absolute sectors).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disc/sector_codec.h"

namespace talv::standin {

enum class DumpLayout : std::uint8_t {
    Tracks,  // one BIN a track, each from its first index (preservation databases' layout)
    Single,  // one BIN for the whole disc
    Iso,     // the data track's user data alone beside the audio BINs, its gaps in no file
};

struct DumpOptions {
    DumpLayout layout = DumpLayout::Tracks;
    SectorMode mode = SectorMode::Mode1;
};

// Audio tracks of invented tones, 4 seconds each; the gaps a data track between two audio
// tracks has on a pressed disc.
inline constexpr std::uint32_t kToneSectors = 4 * kFramesPerSecond;
inline constexpr std::uint32_t kDataPregapSectors = 3 * kFramesPerSecond;
inline constexpr std::uint32_t kPregapAudioSectors = kFramesPerSecond;  // coded as audio
inline constexpr std::uint32_t kDataPostgapSectors = 2 * kFramesPerSecond;
inline constexpr std::uint32_t kAudioPregapSectors = 2 * kFramesPerSecond;

inline constexpr const char* kDumpTitle = "Talvoren (Stand-in)";

// What one sector of the disc holds.
enum class SectorContent : std::uint8_t {
    Tone,     // audio: the track's tone, `index` its sector within the tone
    Silence,  // audio: a gap's silence
    DataGap,  // a data sector of zero user data
    Data,     // the original's sector `index`
};

struct SectorSource {
    SectorContent content;
    std::uint32_t index = 0;
    unsigned track = 0;
};

struct DiscTrack {
    unsigned number;
    bool data;
    std::uint32_t first;  // INDEX 00, or INDEX 01 for a track without a pregap
    std::uint32_t start;  // INDEX 01
    std::uint32_t end;    // past its last sector, postgap included
};

struct DumpFile {
    std::string name;
    std::uint32_t first;  // the absolute sectors it holds
    std::uint32_t end;
    bool user_only;       // the 2048 bytes of user data a sector, not raw sectors
};

class StandinDisc {
public:
    // The disc around an original of data_sectors. Throws when it would not fit on a disc, and
    // for an ISO layout of a MODE2 track (a 2048-byte data track file is MODE1).
    StandinDisc(std::uint64_t data_sectors, DumpOptions options);

    [[nodiscard]] const DumpOptions& options() const { return m_options; }
    [[nodiscard]] const std::vector<DiscTrack>& tracks() const { return m_tracks; }
    [[nodiscard]] const std::vector<DumpFile>& files() const { return m_files; }
    [[nodiscard]] const DiscTrack& data_track() const { return m_tracks[1]; }
    [[nodiscard]] std::uint32_t total_sectors() const { return m_tracks.back().end; }
    [[nodiscard]] SectorSource source(std::uint32_t sector) const;

private:
    DumpOptions m_options;
    std::uint32_t m_dataSectors = 0;
    std::vector<DiscTrack> m_tracks;
    std::vector<DumpFile> m_files;
};

// "<title> (Track n).<extension>", n with two digits from 10 tracks on.
[[nodiscard]] std::string track_file_name(unsigned number, std::size_t track_count,
                                          const char* extension);

}  // namespace talv::standin
