// Arbitrary bytes as a cue sheet: a sheet that is taken gives itself back through the writer
// and reads again to the same tracks; laid over files of any size, its tracks stay inside them.
// A refused sheet names a line that is in it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disc/cue_sheet.h"
#include "disc/cue_writer.h"
#include "disc/dump_tracks.h"
#include "text_fuzz_support.h"

using namespace talv;

namespace {

// Plays the cue sheet parser, the writer and the track layout against each other on one input. A
// refused sheet has its error checked and ends the run; a taken one is written under generated
// file names, parsed again and compared, then laid over made-up files whose sizes come from the
// input. A broken rule goes to fuzz::fail, which aborts, so each step can use the result of the
// one before.
std::size_t line_count(std::string_view text) {
    // Text without a line break, even empty text, is one line; "a\nb\n" counts as 3, so an error
    // placed after the last break is in range.
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

bool same_tracks(const CueSheet& a, const CueSheet& b) {
    // Equal counts are settled first, which keeps the indexing of b below in range. File names are
    // not compared, since the sheet is written back under other names.
    if (a.tracks.size() != b.tracks.size() || a.files.size() != b.files.size()) return false;
    for (std::size_t i = 0; i < a.tracks.size(); ++i) {
        const CueTrack& x = a.tracks[i];
        const CueTrack& y = b.tracks[i];
        if (x.number != y.number || x.mode != y.mode || x.file != y.file ||
            x.pregap != y.pregap || x.postgap != y.postgap || x.indexes.size() != y.indexes.size()) {
            return false;
        }
        for (std::size_t k = 0; k < x.indexes.size(); ++k) {
            if (x.indexes[k].number != y.indexes[k].number ||
                x.indexes[k].frames != y.indexes[k].frames) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CueParse parsed = parse_cue_sheet(text);
    if (!parsed.sheet) {
        if (parsed.error.what.empty()) fuzz::fail("a refused sheet says nothing");
        if (parsed.error.line > line_count(text)) fuzz::fail("a refusal names a line past the end");
        return 0;
    }
    const CueSheet& sheet = *parsed.sheet;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sheet.files.size(); ++i) {
        names.push_back("file " + std::to_string(i) + ".bin");
    }
    // Takes one name for each file, in the sheet's order, so a track's file index means the same
    // file after the second parse.
    const CueWriting written = write_cue_sheet(sheet, {names, 0});
    if (!written.text) fuzz::fail("a taken sheet cannot be written back", written.error.message());
    const CueParse again = parse_cue_sheet(*written.text);
    if (!again.sheet) fuzz::fail("a written sheet is refused", again.error.message());
    if (!same_tracks(sheet, *again.sheet)) fuzz::fail("a written sheet reads to other tracks");

    // Files of a size taken from the input's last bytes: every track lies inside its file.
    std::vector<DumpFile> files;
    for (std::size_t i = 0; i < sheet.files.size(); ++i) {
        DumpFile file;
        file.name = sheet.files[i].name;
        file.path = names[i];
        file.sector_bytes = 2352;
        for (const CueTrack& track : sheet.tracks) {
            // A single 2048-byte track sets the sector size for its whole file.
            if (track.file == i && track.mode == TrackMode::Mode1_2048) file.sector_bytes = 2048;
        }
        // File 0 takes the last input byte, file 1 the one before it, and files beyond the input
        // get 400 sectors. Byte 0 gives 400 and byte 255 gives 255 * 97 + 400 = 25135. Testing
        // size > i first keeps the index from wrapping below zero.
        file.sectors = size > i ? data[size - 1 - i] * 97u + 400u : 400u;
        file.size = file.sectors * file.sector_bytes;
        files.push_back(file);
    }
    const DumpReading laid = lay_out_tracks(sheet, files);
    // A refusal is an accepted outcome here, because the made-up sizes need not fit the sheet.
    if (!laid.dump) return 0;
    for (const DumpTrack& track : laid.dump->tracks) {
        const DumpFile& file = laid.dump->files[track.file];
        // Ending exactly at the file's last sector is allowed. The byte range is checked
        // separately below, since it is held in fields of its own.
        if (track.first_sector + track.sector_count > file.sectors) fuzz::fail("a track past its file");
        if (track.track_file.offset + track.track_file.length > file.size) {
            fuzz::fail("a track's own range past its file");
        }
    }
    return 0;
}
