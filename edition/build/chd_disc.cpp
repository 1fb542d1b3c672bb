#include "edition/build/chd_disc.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/draft_folder.h"
#include "common/mapped_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/positional_read.h"
#include "common/whole_file.h"
#include "disc/cue_file.h"
#include "disc/disc_writer.h"
#include "disc/dump_tracks.h"
#include "edition/dump/chd_dump.h"

namespace talv {

namespace {

using ull = unsigned long long;

constexpr char kProofName[] = "talvoren-english";
constexpr std::size_t kCompareBytes = std::size_t{1} << 20;

// A file of a read disc, held for reads at offsets while it lives; its code, or success.
struct OpenFile {
    explicit OpenFile(const std::string& path) : opened(held.open_sized_mapping(path.c_str())) {}
    WinError code() const {
        // A file of 4 GiB or more, which no CD's is.
        return opened.failed == MappedFile::Step::BadSize ? kErrorNotSupported : opened.code;
    }
    Handle file() const { return held.file(); }
    std::uint64_t size() const { return held.size(); }

    MappedFile held;
    MappedFile::Opened opened;
};

// A track as the proof compares it: its mode, its sectors from INDEX 01 on, and its bytes (from
// its first index) in the file that holds them.
struct TrackSpan {
    std::uint32_t number = 0;
    TrackMode mode = TrackMode::Audio;
    std::uint64_t sector_count = 0;
    std::string path;
    FileRange bytes;
};

// The tracks of a sheet and its files, or why they cannot be read.
struct ReadDisc {
    std::vector<TrackSpan> tracks;
    std::string error;
};

// The written disc, laid out as the kit lays out a dump.
ReadDisc read_written_disc(const std::string& cue_path) {
    const CueParse parsed = read_cue_sheet(cue_path);
    if (!parsed.sheet) return {{}, "\"" + cue_path + "\": " + parsed.error.message()};
    const DumpReading laid = read_dump_tracks(*parsed.sheet, cue_path);
    if (!laid.dump) return {{}, "\"" + cue_path + "\": " + laid.error.message()};
    ReadDisc disc;
    for (const DumpTrack& track : laid.dump->tracks) {
        disc.tracks.push_back({track.number, track.mode, track.sector_count,
                               laid.dump->files[track.file].path, track.track_file});
    }
    return disc;
}

// chdman's sheet as the kit's reader takes it: a 2048-byte track in chdman's one file with audio
// tracks, which no dump's layout has, reads as one of 2352-byte sectors, and is noted so.
struct ChdmanSheet {
    std::string text;
    std::vector<bool> of_2048;  // by track, in the sheet's order
};

ChdmanSheet sheet_for_reader(std::string_view sheet) {
    constexpr std::string_view k2048 = "MODE1/2048", k2352 = "MODE1/2352";
    ChdmanSheet read;
    for (std::size_t at = 0; at < sheet.size();) {
        const std::size_t end = std::min(sheet.find('\n', at), sheet.size());
        std::string line(sheet.substr(at, std::min(end + 1, sheet.size()) - at));
        const std::size_t word = line.find_first_not_of(" \t");
        if (word != std::string::npos && line.compare(word, 6, "TRACK ") == 0) {
            const std::size_t mode = line.find(k2048);
            read.of_2048.push_back(mode != std::string::npos);
            if (mode != std::string::npos) line.replace(mode, k2048.size(), k2352);
        }
        read.text += line;
        at = end + 1;
    }
    return read;
}

ReadDisc lay_out_one_bin(const CueSheet& sheet, const std::string& cue_path);

// chdman's BIN/CUE: one FILE of every track, each in its own sector size (a 2048-byte data
// track among audio too, which no dump's layout has), from its first index to the next track's.
ReadDisc read_chdman_disc(const std::string& cue_path) {
    WholeFile text;
    std::vector<std::uint8_t> bytes;
    WholeFileStatus status = text.open(cue_path.c_str(), kCueSheetLimit);
    if (status == WholeFileStatus::Loaded) {
        bytes.resize(static_cast<std::size_t>(text.size()));
        status = text.read(bytes);
    }
    if (status != WholeFileStatus::Loaded) return {{}, "\"" + cue_path + "\" cannot be read"};
    const ChdmanSheet read =
        sheet_for_reader({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    const CueParse parsed = parse_cue_sheet(read.text);
    if (!parsed.sheet) return {{}, "\"" + cue_path + "\": " + parsed.error.message()};
    CueSheet sheet = *parsed.sheet;
    if (sheet.files.size() != 1 || read.of_2048.size() != sheet.tracks.size()) {
        return {{}, "\"" + cue_path + "\" is not chdman's one file of every track"};
    }
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        if (read.of_2048[i]) sheet.tracks[i].mode = TrackMode::Mode1_2048;
    }
    return lay_out_one_bin(sheet, cue_path);
}

// Each track from its first index to the next track's, the last to the file's end.
ReadDisc lay_out_one_bin(const CueSheet& sheet, const std::string& cue_path) {
    const std::string bin = dump_file_path(cue_path, sheet.files.front().name);
    const OpenFile file(bin);
    if (file.code() != kErrorSuccess) {
        return {{}, "\"" + bin + "\" cannot be read (" + error_words(file.code()) + ")"};
    }
    const std::uint64_t size = file.size();
    ReadDisc disc;
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        const std::uint64_t sector = bytes_per_sector(track.mode);
        const std::uint64_t first = track.first_index().frames, start = track.start_index().frames;
        const bool last = i + 1 == sheet.tracks.size();
        const std::uint64_t next = last ? first : sheet.tracks[i + 1].first_index().frames;
        const std::uint64_t frames =
            last ? (size - std::min(size, at)) / sector : next - std::min(next, first);
        if (next < first || frames < start - first) {
            return {{}, "\"" + cue_path + "\": its tracks overlap"};
        }
        disc.tracks.push_back({track.number, track.mode, frames - (start - first), bin,
                               {at, frames * sector}});
        at += frames * sector;
    }
    if (at != size) return {{}, "\"" + bin + "\" is not as long as its tracks"};
    return disc;
}

std::string track_words(const TrackSpan& track) {
    char words[96];
    std::snprintf(words, sizeof words, "track %02u (%s, %llu sectors)",
                  static_cast<unsigned>(track.number), track_mode_text(track.mode),
                  static_cast<ull>(track.sector_count));
    return words;
}

// The same tracks, in modes and sector counts; empty when they are.
std::string different_tracks(const ReadDisc& disc, const ReadDisc& back) {
    if (disc.tracks.size() != back.tracks.size()) {
        return "it holds " + std::to_string(back.tracks.size()) + " tracks, not " +
               std::to_string(disc.tracks.size());
    }
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const TrackSpan& a = disc.tracks[i];
        const TrackSpan& b = back.tracks[i];
        if (a.number != b.number || a.mode != b.mode || a.sector_count != b.sector_count ||
            a.bytes.length != b.bytes.length) {
            return "its " + track_words(b) + " is the disc's " + track_words(a);
        }
    }
    return {};
}

// Two files' ranges of the same length, read a piece at a time: empty when they hold the same
// bytes, else where they first differ or why they could not be read.
std::string different_bytes(Handle a, FileRange in_a, Handle b, FileRange in_b) {
    std::vector<std::uint8_t> one(kCompareBytes), two(kCompareBytes);
    for (std::uint64_t done = 0; done < in_a.length;) {
        if (interrupted()) return "stopped by Ctrl-C";  // the caller looks first
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCompareBytes, in_a.length - done));
        const std::span<std::uint8_t> first(one.data(), count), second(two.data(), count);
        WinError code = read_exactly(a, in_a.offset + done, first);
        if (code == kErrorSuccess) code = read_exactly(b, in_b.offset + done, second);
        if (code != kErrorSuccess) return "it cannot be read (" + error_words(code) + ")";
        const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
        if (differ.first != first.end()) {
            char where[64];
            std::snprintf(where, sizeof where, "at byte 0x%08llx of the track",
                          static_cast<ull>(done + static_cast<std::uint64_t>(
                                                      differ.first - first.begin())));
            return where;
        }
        done += count;
    }
    return {};
}

// Every track's bytes the same in both.
std::string different_track_bytes(const ReadDisc& disc, const ReadDisc& back) {
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const TrackSpan& a = disc.tracks[i];
        const TrackSpan& b = back.tracks[i];
        const OpenFile in_disc(a.path), in_back(b.path);
        if (in_disc.code() != kErrorSuccess || in_back.code() != kErrorSuccess) {
            const WinError code = in_disc.code() != kErrorSuccess ? in_disc.code() : in_back.code();
            return "track " + std::to_string(a.number) + "'s files cannot be opened (" +
                   error_words(code) + ")";
        }
        const std::string differ =
            different_bytes(in_disc.file(), a.bytes, in_back.file(), b.bytes);
        if (!differ.empty()) return "its " + track_words(b) + " differs from the disc's " + differ;
    }
    return {};
}

// The CHD taken apart again into proof, and compared with the disc at cue_path.
StepResult prove_chd(DraftFolder& proof, const std::string& chd, const std::string& cue_path) {
    const FolderResult made = proof.create();
    if (made.stale_removed) {
        out_printf("An earlier run's unfinished \"%s\" was removed.\n", kChdProofPath);
    }
    if (made.code != kErrorSuccess) {
        return {static_cast<int>(made.code), "the folder of the CHD's proof cannot be made (" +
                                                 error_words(made.code) + ")"};
    }
    const std::string back_cue = proof.inside(std::string(kProofName) + ".cue");
    const std::string back_bin = proof.inside(std::string(kProofName) + ".bin");
    const char* const argv[] = {kChdman, "extractcd",      "-i",  chd.c_str(),     "-o",
                                back_cue.c_str(), "-ob", back_bin.c_str(), nullptr};
    if (StepResult ran = run_chdman(argv, "take the English disc's CHD apart again");
        ran.stopped()) {
        return ran;
    }
    if (interrupted()) return cancelled();
    const ReadDisc disc = read_written_disc(cue_path);
    const ReadDisc back = read_chdman_disc(back_cue);
    std::string wrong = !disc.error.empty() ? disc.error : back.error;
    if (wrong.empty()) wrong = different_tracks(disc, back);
    if (wrong.empty()) wrong = different_track_bytes(disc, back);
    if (interrupted()) return cancelled();
    if (!wrong.empty()) {
        return {-1, "the English disc's CHD, taken apart again, is not the disc: " + wrong};
    }
    return {};
}

}  // namespace

ChdWriting write_english_chd(const std::string& draft_folder, const std::string& cue_name) {
    const std::string cue = path_in_folder(draft_folder, cue_name);
    const std::string chd = path_in_folder(draft_folder, kEnglishChdName);
    out_printf("The English disc is made a CHD by chdman:\n");
    const char* const argv[] = {kChdman, "createcd", "-i", cue.c_str(), "-o", chd.c_str(), nullptr};
    ChdWriting writing;
    if (writing.result = run_chdman(argv, "make the English disc's CHD");
        writing.result.stopped()) {
        return writing;
    }
    if (interrupted()) return {cancelled(), 0};
    {
        DraftFolder proof(kChdProofPath, std::string(kChdProofPath) + "-unused");
        writing.result = prove_chd(proof, chd, cue);
        if (const FolderResult removed = proof.remove(); removed.code != kErrorSuccess) {
            out_printf("The CHD's proof \"%s\" could not be removed whole (%s); delete it.\n",
                       kChdProofPath, error_words(removed.code).c_str());
        }
    }
    if (writing.result.stopped()) return writing;
    const OpenFile made(chd);
    writing.bytes = made.code() == kErrorSuccess ? made.size() : 0;  // 0: proved, size unsaid
    return writing;
}

}  // namespace talv
