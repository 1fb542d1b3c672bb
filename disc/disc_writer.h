// The English disc, laid out as the dump was: each audio track the dump's bytes; the data
// track's pregap the dump's, then the English track's sectors, addressed on from the dump's
// INDEX 01 with EDC and ECC made in the dump's mode, then the dump's postgap given the addresses
// after them; and the dump's cue sheet with new FILE names (the later tracks in the data
// track's file moved by as many sectors as the data track grew), CR LF.
//
// The draft folder gets talvoren-english.cue and, for a dump of one BIN, talvoren-english.bin;
// otherwise a file for each of the dump's, "talvoren-english (Track NN).bin" after the first
// track it holds (for a BIN a track, its track). A 2048-byte data track beside audio BINs is
// "talvoren-english (Track NN).iso" in the same pattern: the English ISO's sectors as they are,
// then the dump's sectors past the original's, as they were.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/parallel_parts.h"
#include "common/platform.h"
#include "common/positional_read.h"
#include "cue_sheet.h"
#include "dump_tracks.h"
#include "sector_codec.h"

namespace talv {

// What the English disc is made from: the dump as read, the handles the caller holds of its
// files (one for each of dump.files, in order) and of the English ISO.
struct EnglishDiscSource {
    const CueSheet& sheet;
    const DumpTracks& dump;
    std::span<const Handle> dump_files;
    Handle english = kNoHandle;
    std::uint64_t english_bytes = 0;  // a whole number of 2048-byte sectors
    // The data track's sectors, from its INDEX 01, that held the original; those after them are
    // its postgap.
    std::uint64_t original_sectors = 0;
};

// Where the bytes of a stretch of a new file come from.
enum class SpanKind {
    DumpBytes,       // the dump file's bytes, as they are
    EnglishBytes,    // the English ISO's bytes, as they are (a 2048-byte data track)
    EnglishSectors,  // the English ISO's sectors made raw, in the data track's mode
    Readdressed,     // the dump file's raw sectors, with new addresses
};

struct DiscSpan {
    SpanKind kind = SpanKind::DumpBytes;
    std::uint64_t from = 0;         // bytes: the source's first byte; sectors: its first sector
    std::uint64_t count = 0;        // bytes or sectors, as from
    std::uint32_t disc_sector = 0;  // the first sector's absolute sector (sectors only)
};

[[nodiscard]] bool counts_bytes(SpanKind kind);

// One file of the English disc: it stands for one of the dump's, and its dump spans read that.
struct EnglishFile {
    std::string name;
    std::size_t dump_file = 0;
    std::uint32_t sector_bytes = 0;
    std::vector<DiscSpan> spans;  // end to end, from the file's start
    std::uint64_t bytes = 0;
};

// A track of the English disc as its cue sheet reads.
struct EnglishTrack {
    std::uint32_t number = 0;
    TrackMode mode = TrackMode::Audio;
    std::size_t file = 0;
    std::uint64_t first_sector = 0;  // its INDEX 01 in its file
    std::uint64_t sector_count = 0;
    std::uint64_t start = 0;  // its INDEX 01 on the disc
};

struct EnglishDiscPlan {
    std::vector<EnglishFile> files;  // one for each of the dump's, in order
    std::string cue_name;
    std::string cue_text;
    std::vector<EnglishTrack> tracks;
    TrackMode data_mode = TrackMode::Mode1_2352;
    std::size_t data_file = 0;
    std::uint64_t original_first = 0;  // the data track's INDEX 01 in its dump file, in sectors
    std::uint64_t original_sectors = 0;
    std::uint64_t english_sectors = 0;
    std::uint64_t disc_sectors = 0;  // every sector of the disc, gaps in no file too
};

struct DiscPlanning {
    std::optional<EnglishDiscPlan> plan;  // none when the disc cannot be made so
    std::string error;
};

// What the English disc made from source holds, and why it cannot be made when it cannot.
[[nodiscard]] DiscPlanning plan_english_disc(const EnglishDiscSource& source);

struct WrittenFile {
    std::string path;
    std::uint64_t bytes = 0;
};

struct WrittenDisc {
    std::vector<WrittenFile> files;  // the track files in the sheet's order, then the cue sheet
    std::uint64_t sectors = 0;       // the disc's, as plan.disc_sectors
    std::uint64_t bytes = 0;         // of every file written
};

struct DiscWriting {
    std::optional<WrittenDisc> disc;  // none on failure, and nothing is left in the folder
    WinError code = kErrorSuccess;    // the failed call's, when a call failed
    std::string error;
};

// Writes the English disc into draft_folder (which is there), every file made new and kept
// only once all are whole.
[[nodiscard]] DiscWriting write_english_disc(const EnglishDiscSource& source,
                                             const std::string& draft_folder);

// --- Shared with the proof

// Sectors read, made or checked at a time: 2.3 MB of raw sectors, so memory stays bounded.
inline constexpr std::size_t kPieceSectors = 1024;

// folder/name (folder with or without its last separator).
[[nodiscard]] std::string path_in_folder(const std::string& folder, const std::string& name);

// A data track's sector mode (MODE1 or MODE2); Mode1 for the rest.
[[nodiscard]] SectorMode sector_mode_of(TrackMode mode);

// "EDC", "address", ...: what check_sector found wrong.
[[nodiscard]] const char* sector_fault_words(SectorFault fault);

// " (disc sector 235, 00:05:10)": where an absolute sector lies, for a message.
[[nodiscard]] std::string disc_sector_words(std::uint64_t sector);

// The subheaders of the original's sectors, read from the dump a piece at a time (4 bytes a
// sector are kept): each English sector keeps the one at its place, and those past the
// original's the last one. An error names the dump's sector that cannot give one: unread, or of
// form 2, whose place a 2048-byte sector cannot take.
struct Subheaders {
    std::vector<std::array<std::uint8_t, kSubheaderBytes>> of;
    WinError code = kErrorSuccess;
    std::string error;

    [[nodiscard]] const std::array<std::uint8_t, kSubheaderBytes>& for_english(
        std::uint64_t sector) const {
        return of[static_cast<std::size_t>(std::min<std::uint64_t>(sector, of.size() - 1))];
    }
};
[[nodiscard]] Subheaders read_subheaders(const EnglishDiscSource& source,
                                         const EnglishDiscPlan& plan,
                                         std::vector<std::uint8_t>& buffer);

// What a job over sectors found wrong first: a sector (counted from the job's first) and why.
struct SectorTrouble {
    std::size_t sector = 0;
    std::string why;
    bool unread = false;  // why is the whole message: a read failed, no sector was judged
};
// worker numbers the job's threads from 0 (below sector_workers()), for buffers of their own.
using SectorJob = std::function<std::optional<SectorTrouble>(std::size_t worker,
                                                             std::size_t first, std::size_t count)>;

// The most threads run_on_sectors runs a job on.
[[nodiscard]] unsigned sector_workers();

// Runs job over sectors 0 .. count - 1 in runs handed to the pool's threads where there are
// several (kept from piece to piece: starting threads for each would cost what they save); the
// trouble of the lowest sector found, none when every run went well.
[[nodiscard]] std::optional<SectorTrouble> run_on_sectors(PartPool& pool, std::size_t count,
                                                          const SectorJob& job);

}  // namespace talv
