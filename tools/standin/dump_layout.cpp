/*
 * Fixes the whole disc in the constructor: the tracks are placed end to end from sector 0, then
 * the files are cut from the tracks. Afterwards source() maps a sector back to its content from
 * the same boundaries, so the cue sheet, the file ranges and the sector contents agree.
 */
#include "dump_layout.h"

#include <cstdio>
#include <stdexcept>

namespace talv::standin {

namespace {

// At 75 sectors a second, 1000 data sectors give the data track first 300, start 525 and end 1675,
// and the closing track start 1825 and end 2125. The data track must stay second, as data_track()
// picks it by position.
std::vector<DiscTrack> disc_tracks(std::uint32_t data_sectors) {
    const std::uint32_t data_first = kToneSectors;
    const std::uint32_t data_start = data_first + kDataPregapSectors;
    const std::uint32_t data_end = data_start + data_sectors + kDataPostgapSectors;
    const std::uint32_t tail_start = data_end + kAudioPregapSectors;
    return {
        {1, false, 0, 0, kToneSectors},
        {2, true, data_first, data_start, data_end},
        {3, false, data_end, tail_start, tail_start + kToneSectors},
    };
}

std::vector<DumpFile> dump_files(const std::vector<DiscTrack>& tracks, std::uint32_t data_sectors,
                                 DumpLayout layout) {
    if (layout == DumpLayout::Single)
        return {{std::string(kDumpTitle) + ".bin", 0, tracks.back().end, false}};
    std::vector<DumpFile> files;
    for (const DiscTrack& track : tracks) {
        if (track.data && layout == DumpLayout::Iso) {
            files.push_back({track_file_name(track.number, tracks.size(), "iso"), track.start,
                             track.start + data_sectors, true});
        } else {
            files.push_back({track_file_name(track.number, tracks.size(), "bin"), track.first,
                             track.end, false});
        }
    }
    return files;
}

}  // namespace

StandinDisc::StandinDisc(std::uint64_t data_sectors, DumpOptions options) : m_options(options) {
    if (options.layout == DumpLayout::Iso && options.mode != SectorMode::Mode1)
        throw std::invalid_argument("a 2048-byte data track file is MODE1 only");
    // Beyond this a sector's address has no two-digit minute.
    if (data_sectors > kAddressedSectors - 2 * kToneSectors - kDataPregapSectors -
                           kDataPostgapSectors - kAudioPregapSectors)
        throw std::runtime_error("the original track has too many sectors for a disc");
    // Narrowed only after the limit was checked on the 64-bit count, so no large value can wrap
    // into range.
    m_dataSectors = static_cast<std::uint32_t>(data_sectors);
    m_tracks = disc_tracks(m_dataSectors);
    m_files = dump_files(m_tracks, m_dataSectors, options.layout);
}

// The tests run in disc order, so each needs only the upper bound of its region. With 1000 data
// sectors, 374 is silence, 375 a data gap, 525 the original's sector 0, 1675 silence and 1825 the
// closing tone's sector 0. The last line takes everything beyond, so callers stay below
// total_sectors().
SectorSource StandinDisc::source(std::uint32_t sector) const {
    const DiscTrack& data = data_track();
    const DiscTrack& tail = m_tracks.back();
    if (sector < data.first) return {SectorContent::Tone, sector, 1};
    if (sector < data.first + kPregapAudioSectors) return {SectorContent::Silence};
    if (sector < data.start) return {SectorContent::DataGap};
    if (sector < data.start + m_dataSectors) return {SectorContent::Data, sector - data.start};
    if (sector < data.end) return {SectorContent::DataGap};
    if (sector < tail.start) return {SectorContent::Silence};
    return {SectorContent::Tone, sector - tail.start, tail.number};
}

std::string track_file_name(unsigned number, std::size_t track_count, const char* extension) {
    char name[96];
    std::snprintf(name, sizeof name, "%s (Track %0*u).%s", kDumpTitle, track_count >= 10 ? 2 : 1,
                  number, extension);
    return name;
}

}  // namespace talv::standin
