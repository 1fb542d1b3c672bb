// A dump's tracks, worked out from its parsed cue sheet and the sizes of its files: where each
// track lies in its file and on the disc, and what a one-BIN-per-track dump would give it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "cue_sheet.h"
#include "dump_files.h"

namespace talv {

enum class DumpLayout {
    OneBin,          // one 2352-byte file for the whole disc
    BinPerTrack,     // a 2352-byte file for each track
    IsoBesideAudio,  // the data track as 2048-byte sectors, the audio in BINs of its own
    Other,           // several files, some holding several tracks
};

struct DumpTrack {
    std::uint32_t number = 0;
    TrackMode mode = TrackMode::Audio;
    std::size_t file = 0;              // into DumpTracks::files
    std::uint64_t first_sector = 0;    // its INDEX 01, in sectors from the start of its file
    std::uint64_t sector_count = 0;    // INDEX 01 to the next track's first index or the file's end
    std::uint64_t pregap_in_file = 0;  // INDEX 00 to INDEX 01
    std::uint64_t pregap_gap = 0;      // PREGAP: sectors before it that no file holds
    std::uint64_t postgap = 0;         // POSTGAP: likewise after it
    std::uint64_t start = 0;           // its INDEX 01 on the disc, counted over files and gaps
    FileRange track_file;              // the bytes of its file a one-BIN-per-track dump gives it

    [[nodiscard]] std::uint64_t pregap() const { return pregap_in_file + pregap_gap; }
};

struct DumpTracks {
    DumpLayout layout = DumpLayout::Other;
    std::vector<DumpFile> files;
    std::vector<DumpTrack> tracks;  // in the sheet's order
    std::size_t data_track = 0;     // into tracks
};

struct DumpReading {
    std::optional<DumpTracks> dump;  // none on failure
    CueError error;
};

// The tracks of sheet over files (one for each of its FILE lines, sized).
[[nodiscard]] DumpReading lay_out_tracks(const CueSheet& sheet, std::vector<DumpFile> files);

// The same, with the files found beside the sheet at cue_path and sized through the seam.
[[nodiscard]] DumpReading read_dump_tracks(const CueSheet& sheet, const std::string& cue_path);

}  // namespace talv
