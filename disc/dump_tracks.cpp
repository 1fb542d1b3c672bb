#include "dump_tracks.h"

#include <utility>

#include "cue_words.h"
#include "disc_time.h"

namespace talv {

namespace {

DumpLayout layout_of(const CueSheet& sheet, const std::vector<DumpFile>& files) {
    if (sheet.tracks[sheet.data_track].mode == TrackMode::Mode1_2048) {
        return files.size() == sheet.tracks.size() ? DumpLayout::IsoBesideAudio : DumpLayout::Other;
    }
    if (files.size() == 1) return DumpLayout::OneBin;
    if (files.size() == sheet.tracks.size()) return DumpLayout::BinPerTrack;
    return DumpLayout::Other;
}

// Every index of a track lies inside its file (the last is the latest: times increase).
std::optional<CueError> check_inside(const CueTrack& track, const DumpFile& file) {
    const CueIndex& last = track.indexes.back();
    if (last.frames < file.sectors) return std::nullopt;
    return CueError{last.line,
                    "INDEX " + cue_number_text(last.number) + " of track " +
                        cue_number_text(track.number) + " at " + cue_time_text(last.frames) +
                        " (sector " + std::to_string(last.frames) + ") is past the end of \"" +
                        file.name + "\", which holds " + std::to_string(file.sectors) + " sectors"};
}

// Where track i lies in its file: up to the next track's first index there, or the file's end.
DumpTrack place_in_file(const CueSheet& sheet, std::size_t i, const DumpFile& file) {
    const CueTrack& track = sheet.tracks[i];
    const bool next_here = i + 1 < sheet.tracks.size() && sheet.tracks[i + 1].file == track.file;
    const std::uint64_t end = next_here ? sheet.tracks[i + 1].first_index().frames : file.sectors;
    DumpTrack placed;
    placed.number = track.number;
    placed.mode = track.mode;
    placed.file = track.file;
    placed.first_sector = track.start_index().frames;
    placed.sector_count = end - placed.first_sector;
    placed.pregap_in_file = placed.first_sector - track.first_index().frames;
    placed.pregap_gap = track.pregap;
    placed.postgap = track.postgap;
    placed.track_file.offset = std::uint64_t{track.first_index().frames} * file.sector_bytes;
    placed.track_file.length = end * file.sector_bytes - placed.track_file.offset;
    return placed;
}

}  // namespace

DumpReading lay_out_tracks(const CueSheet& sheet, std::vector<DumpFile> files) {
    DumpReading result;
    if (files.size() != sheet.files.size()) {
        result.error = {0, std::to_string(files.size()) + " files given for " +
                               std::to_string(sheet.files.size()) + " FILE lines"};
        return result;
    }
    DumpTracks dump;
    dump.layout = layout_of(sheet, files);
    dump.data_track = sheet.data_track;
    // The disc's sectors in the files before the current one, and in the gaps no file holds
    // before this point. Every FILE holds a track, so a track's file is its forerunner's or the
    // next.
    std::uint64_t file_base = 0;
    std::uint64_t gaps = 0;
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        if (i > 0 && sheet.tracks[i - 1].file != track.file) {
            file_base += files[sheet.tracks[i - 1].file].sectors;
        }
        if (auto error = check_inside(track, files[track.file])) {
            result.error = std::move(*error);
            return result;
        }
        DumpTrack placed = place_in_file(sheet, i, files[track.file]);
        gaps += placed.pregap_gap;
        placed.start = file_base + gaps + placed.first_sector;
        gaps += placed.postgap;
        dump.tracks.push_back(placed);
    }
    dump.files = std::move(files);
    result.dump = std::move(dump);
    return result;
}

DumpReading read_dump_tracks(const CueSheet& sheet, const std::string& cue_path) {
    DumpFiles sized = size_dump_files(sheet, cue_path);
    if (!sized.files) return {std::nullopt, std::move(sized.error)};
    return lay_out_tracks(sheet, std::move(*sized.files));
}

}  // namespace talv
