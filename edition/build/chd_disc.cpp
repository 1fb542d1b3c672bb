#include "edition/build/chd_disc.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/draft_folder.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/positional_read.h"
#include "disc/cue_file.h"
#include "disc/disc_writer.h"
#include "disc/dump_tracks.h"
#include "edition/dump/chd_dump.h"

namespace talv {

namespace {

using ull = unsigned long long;

constexpr char kProofName[] = "talvoren-english";
constexpr std::size_t kCompareBytes = std::size_t{1} << 20;

// A cue sheet read as the kit reads a dump's, or why it cannot be.
struct ReadDisc {
    std::optional<DumpTracks> tracks;
    std::string error;
};

ReadDisc read_disc(const std::string& cue_path) {
    const CueParse parsed = read_cue_sheet(cue_path);
    if (!parsed.sheet) return {std::nullopt, "\"" + cue_path + "\": " + parsed.error.message()};
    DumpReading laid = read_dump_tracks(*parsed.sheet, cue_path);
    if (!laid.dump) return {std::nullopt, "\"" + cue_path + "\": " + laid.error.message()};
    return {std::move(laid.dump), {}};
}

std::string track_words(const DumpTrack& track) {
    char words[96];
    std::snprintf(words, sizeof words, "track %02u (%s, %llu sectors)",
                  static_cast<unsigned>(track.number), track_mode_text(track.mode),
                  static_cast<ull>(track.sector_count));
    return words;
}

// The same tracks, in modes and sector counts; empty when they are.
std::string different_tracks(const DumpTracks& disc, const DumpTracks& back) {
    if (disc.tracks.size() != back.tracks.size()) {
        return "it holds " + std::to_string(back.tracks.size()) + " tracks, not " +
               std::to_string(disc.tracks.size());
    }
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const DumpTrack& a = disc.tracks[i];
        const DumpTrack& b = back.tracks[i];
        if (a.number != b.number || a.mode != b.mode || a.sector_count != b.sector_count ||
            a.track_file.length != b.track_file.length) {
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

// A file of a read disc, open for reading while it lives.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) {
        m_code = platform().open_file(path.c_str(), Access::Read, m_file);
        if (m_code != kErrorSuccess) m_file = kNoHandle;
    }
    ~OpenFile() {
        if (m_file != kNoHandle) (void)platform().close_handle(m_file);  // read-only
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    WinError code() const { return m_code; }
    Handle file() const { return m_file; }

private:
    Handle m_file = kNoHandle;
    WinError m_code = kErrorSuccess;
};

// Every track's bytes, as a one-BIN-per-track dump gives them, the same in both.
std::string different_track_bytes(const DumpTracks& disc, const DumpTracks& back) {
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const DumpTrack& a = disc.tracks[i];
        const DumpTrack& b = back.tracks[i];
        const OpenFile in_disc(disc.files[a.file].path), in_back(back.files[b.file].path);
        if (in_disc.code() != kErrorSuccess || in_back.code() != kErrorSuccess) {
            const WinError code = in_disc.code() != kErrorSuccess ? in_disc.code() : in_back.code();
            return "track " + std::to_string(a.number) + "'s files cannot be opened (" +
                   error_words(code) + ")";
        }
        const std::string differ =
            different_bytes(in_disc.file(), a.track_file, in_back.file(), b.track_file);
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
    const ReadDisc disc = read_disc(cue_path);
    const ReadDisc back = read_disc(back_cue);
    std::string wrong = !disc.tracks ? disc.error : !back.tracks ? back.error : "";
    if (wrong.empty()) wrong = different_tracks(*disc.tracks, *back.tracks);
    if (wrong.empty()) wrong = different_track_bytes(*disc.tracks, *back.tracks);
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
    if (made.code() != kErrorSuccess ||
        platform().get_file_size(made.file(), writing.bytes) != kErrorSuccess) {
        writing.bytes = 0;  // proved already: only its size goes unsaid
    }
    return writing;
}

}  // namespace talv
