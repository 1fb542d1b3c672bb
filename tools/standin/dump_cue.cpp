/*
 * Builds the cue sheet as text from the disc's layout alone, without reading a sector. It walks
 * the files and, under each, lists the tracks that start in it, turning absolute sectors into
 * times within that file.
 */
#include "dump_cue.h"

#include <cstdio>

namespace talv::standin {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string track_type(const DiscTrack& track, const DumpFile& file, SectorMode mode) {
    if (!track.data) return "AUDIO";
    if (file.user_only) return "MODE1/2048";
    return mode == SectorMode::Mode2 ? "MODE2/2352" : "MODE1/2352";
}

void add_line(std::string& text, const char* indent, const std::string& line) {
    text += indent;
    text += line;
    text += kLineEnd;
}

void add_track(std::string& text, const DiscTrack& track, const DumpFile& file, SectorMode mode) {
    char number[8];
    std::snprintf(number, sizeof number, "%02u", track.number);
    add_line(text, "  ", "TRACK " + std::string(number) + " " + track_type(track, file, mode));
    if (track.first < track.start) {
        // At 75 sectors a second the data track has first 300 and start 525. The single BIN gets
        // INDEX 00 at 300 and INDEX 01 at 525, the track's own BIN gets 0 and 225, and the ISO
        // file, which begins at 525, gets a PREGAP of 225 and INDEX 01 at 0.
        if (track.first >= file.first) {
            add_line(text, "    ", "INDEX 00 " + cue_time_text(track.first - file.first));
        } else {
            add_line(text, "    ", "PREGAP " + cue_time_text(track.start - track.first));
        }
    }
    add_line(text, "    ", "INDEX 01 " + cue_time_text(track.start - file.first));
    if (track.end > file.end)
        add_line(text, "    ", "POSTGAP " + cue_time_text(track.end - file.end));
}

}  // namespace

std::string cue_sheet_name() { return std::string(kDumpTitle) + ".cue"; }

std::string cue_sheet_text(const StandinDisc& disc) {
    std::string text;
    for (const DumpFile& file : disc.files()) {
        add_line(text, "", "FILE \"" + file.name + "\" BINARY");
        for (const DiscTrack& track : disc.tracks()) {
            // Matched by start, not first, since the ISO file begins after its track's pregap.
            if (track.start >= file.first && track.start < file.end)
                add_track(text, track, file, disc.options().mode);
        }
    }
    return text;
}

}  // namespace talv::standin
