/*
 * Makes a patch with which xdelta3 turns a dump's data track into the English disc's, proves it
 * under a draft name, then gives it its final name. make() must succeed first: find_english_track
 * fills m_track and the m_english fields, cut_inputs derives from them and the dump the two paths
 * xdelta3 reads, and encoding and proof both use those paths. note_text() relies on the same
 * fields, and say_made() measures the file at its final path, so it comes after name().
 */
#include "edition/build/bin_patch.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/positional_read.h"
#include "common/track_units.h"
#include "disc/cue_file.h"
#include "disc/dump_tracks.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

using ull = unsigned long long;

constexpr char kBinPatchName[] = "BIN patch";
constexpr std::size_t kCutPieceBytes = 1 << 20;

// The track is its file, as a dump of one BIN a track gives it: xdelta3 reads the file itself.
bool whole_file(FileRange track, std::uint64_t file_size) {
    // Both tests count, as a track at offset 0 can still be followed by others. A track of
    // 2,352,000 bytes at offset 0 is its file when that is 2,352,000 bytes long, and must be cut
    // when the file is longer.
    return track.offset == 0 && track.length == file_size;
}

std::string last_part(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a dump of one BIN a track gives the track: its file's own, or for a file that holds
// other tracks too, that name with " (Track NN)" before its ending.
std::string track_file_name(const std::string& file_name, std::uint32_t track, bool whole) {
    const std::string name = last_part(file_name);
    if (whole) return name;
    char words[16];
    std::snprintf(words, sizeof words, " (Track %02u)", static_cast<unsigned>(track));
    // The ending is looked for in the bare name, so a dot in a folder's name cannot be taken for
    // it: "cd/game.bin" with track 1 gives "game (Track 01).bin".
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return name + words + ".bin";
    return name.substr(0, dot) + words + name.substr(dot);
}

// The code is -1 even when a system error lies behind the refusal; that error is told in the words
// alone.
StepResult refused(const std::string& why) {
    out_printf("The BIN patch cannot be made: %s.\n", why.c_str());
    return {-1, "the BIN patch cannot be made (" + why + ")"};
}

// The English disc's cue sheet: the one sheet its folder holds.
StepResult find_english_cue(std::string& path) {
    std::vector<FolderEntry> entries;
    if (const WinError code = platform().folder_entries(kEnglishDiscPath, entries)) {
        return refused(std::string("\"") + kEnglishDiscPath + "\" cannot be read (" +
                       error_words(code) + ")");
    }
    for (const FolderEntry& entry : entries) {
        const std::size_t size = entry.name.size();
        // size > 4 keeps size - 4 from wrapping round on a short name, and leaves out a file
        // called just ".cue".
        const bool sheet = size > 4 && entry.name.compare(size - 4, 4, ".cue") == 0;
        if (entry.info.kind != NameKind::File || !sheet) continue;
        // path doubles as the mark that a sheet was found, so the caller must pass it empty. A
        // second sheet is refused, since otherwise the folder's order would choose the disc.
        if (!path.empty()) return refused(std::string("\"") + kEnglishDiscPath +
                                          "\" holds more than one cue sheet");
        path = std::string(kEnglishDiscPath) + "/" + entry.name;
    }
    if (path.empty()) {
        return refused(std::string("\"") + kEnglishDiscPath + "\" holds no cue sheet");
    }
    return {};
}

// Copies `range` of `from` into `draft`, made new, a piece at a time; Ctrl-C is looked for
// before each piece.
WinError cut_range(Handle from, FileRange range, DraftFile& draft, Handle original) {
    if (const NewFileResult made = draft.create(original); made.code != kErrorSuccess) {
        say_not_created(draft.path().c_str(), made);
        return made.code;
    }
    std::vector<std::uint8_t> piece(kCutPieceBytes);
    for (std::uint64_t done = 0; done < range.length;) {
        // This code lets cut_inputs report a Ctrl-C as a stop and not as a failed cut.
        if (interrupted()) return kErrorCancelled;
        // The last piece is what remains: 2,500,000 bytes go as two pieces of 1,048,576 and one of
        // 402,848. An empty range skips the loop and leaves an empty file.
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), range.length - done));
        const std::span<std::uint8_t> bytes(piece.data(), size);
        if (const WinError code = read_exactly(from, range.offset + done, bytes)) return code;
        if (const WinError code = draft.write(bytes)) return code;
        done += size;
    }
    // xdelta3 opens the cut by its name later, so it is closed here, and a failed close counts as
    // a failed cut.
    return draft.close();
}

}  // namespace

// m_source is kept as a reference, and its dump is one too, so both must outlive this object.
BinPatch::BinPatch(const BinPatchSource& source)
    : m_source(source),
      m_drafts(kBinPatchName, kBinPatchDraftPath, kBinPatchProofPath),
      m_sourceCut(kBinSourceCutPath, removed_words(kBinSourceCutPath)),
      m_targetCut(kBinTargetCutPath, removed_words(kBinTargetCutPath)) {
    // m_drafts holds the addresses of these two members, which in a copy of the object would still
    // point into the old one. When a cut fails, cut_inputs clears up through m_drafts.discard()
    // alone.
    m_drafts.inputs = {&m_sourceCut, &m_targetCut};
}

StepResult BinPatch::find_english_track() {
    std::string cue;
    if (StepResult found = find_english_cue(cue); found.stopped()) return found;
    const CueParse parsed = read_cue_sheet(cue);
    if (!parsed.sheet) return refused("\"" + cue + "\" cannot be read: " + parsed.error.message());
    const DumpReading read = read_dump_tracks(*parsed.sheet, cue);
    if (!read.dump) return refused("\"" + cue + "\" cannot be read: " + read.error.message());
    const DumpTracks& english = *read.dump;
    const DumpTrack& data = english.tracks[english.data_track];
    const DumpTrack& dumped = m_source.dump.data_track();
    // One track number serves both sides in the messages and the note, and the patched file is to
    // stand in the place of the dump's, so layout, number and mode must all agree.
    if (english.layout != m_source.dump.tracks().layout || data.number != dumped.number ||
        data.mode != dumped.mode) {
        return refused("\"" + cue + "\" is not laid out as the dump is");
    }
    const DumpFile& file = english.files[data.file];
    // Copied, because the parsed disc is gone when this returns, and set after the last check, so
    // a refusal leaves the fields as they were.
    m_track = data.number;
    m_englishPath = file.path;
    m_englishRange = data.track_file;
    m_englishSize = file.size;
    m_englishName = file.name;
    return {};
}

// What xdelta3 reads: each data track's file where it is the track, or its cut.
StepResult BinPatch::cut_inputs(Handle original) {
    const HeldDump& dump = m_source.dump;
    const DumpTrack& data = dump.data_track();
    const DumpFile& file = dump.tracks().files[data.file];
    // The path chosen here also decides the work below: a path equal to the cut's name means that
    // the cut must be made.
    m_sourcePath = whole_file(data.track_file, file.size) ? file.path : kBinSourceCutPath;
    m_targetPath = whole_file(m_englishRange, m_englishSize) ? m_englishPath : kBinTargetCutPath;
    WinError code = kErrorSuccess;
    // from follows the input in hand, so that the failure message names the right file; it moves
    // on before the English file is opened, as the opening can fail too.
    const std::string* from = &file.path;
    if (m_sourcePath == kBinSourceCutPath) {
        code = cut_range(dump.files()[data.file], data.track_file, m_sourceCut, original);
    }
    if (code == kErrorSuccess && m_targetPath == kBinTargetCutPath) {
        from = &m_englishPath;
        Handle english = kNoHandle;
        code = platform().open_file(m_englishPath.c_str(), Access::Read, english);
        if (code == kErrorSuccess) {
            code = cut_range(english, m_englishRange, m_targetCut, original);
            (void)platform().close_handle(english);  // only read: its close loses nothing
        }
    }
    if (code == kErrorCancelled) return stopped(m_drafts, "The run", "cut the data tracks");
    if (code == kErrorSuccess) return {};
    m_drafts.discard();
    out_printf("Track %02u of \"%s\" could not be cut into a file of its own (%s); the BIN "
               "patch's drafts were removed.\n",
               static_cast<unsigned>(m_track), from->c_str(), error_words(code).c_str());
    return {static_cast<int>(code), "track " + std::to_string(m_track) + " of \"" + *from +
                                        "\" could not be cut (" + error_words(code) + ")"};
}

StepResult BinPatch::make(Handle original) {
    // This step makes no file, so it can return before there is a draft to remove; the line
    // printed below needs the track and path it finds.
    if (StepResult found = find_english_track(); found.stopped()) return found;
    const HeldDump& dump = m_source.dump;
    const std::string& dump_file = dump.tracks().files[dump.data_track().file].path;
    out_printf("Making the BIN patch \"%s\" with xdelta3, from track %02u of \"%s\" to track "
               "%02u of \"%s\" ...\n",
               kBinPatchPath, static_cast<unsigned>(m_track), dump_file.c_str(),
               static_cast<unsigned>(m_track), m_englishPath.c_str());
    if (StepResult made = make_names_new(m_drafts, original); made.stopped()) return made;
    if (StepResult cut = cut_inputs(original); cut.stopped()) return cut;
    if (interrupted()) return stopped(m_drafts, "The run", "make the BIN patch");
    // Encodes (-e) at the highest compression (-9), overwriting the output (-f), against the
    // source (-s). The list ends in a null pointer, and its path strings belong to members, which
    // outlive the call.
    const char* const encode[] = {kXdelta, "-e", "-9", "-f", "-s", m_sourcePath.c_str(),
                                  m_targetPath.c_str(), kBinPatchDraftPath, nullptr};
    if (StepResult made = run_xdelta(m_drafts, encode, "make the BIN patch"); made.stopped()) {
        return made;
    }
    if (interrupted()) {
        return stopped(m_drafts, "The run", "apply the BIN patch to the dump's data-track BIN");
    }
    // The proof gets the same two files as the encoding, so the cuts must stay on disk until it is
    // done.
    const ProofFiles files{m_sourcePath.c_str(),      m_targetPath.c_str(),
                           "dump's data-track BIN",   "English data-track BIN",
                           "patched data-track BIN",  "BIN"};
    if (StepResult proved = prove_patch(m_drafts, files); proved.stopped()) return proved;
    // Only the patch is kept; a stray cut is replaced by the next run.
    (void)m_sourceCut.remove();
    (void)m_targetCut.remove();
    return {};
}

std::string BinPatch::note_text() const {
    const HeldDump& dump = m_source.dump;
    const DumpTrack& data = dump.data_track();
    const DumpFile& file = dump.tracks().files[data.file];
    const std::string source =
        track_file_name(file.name, m_track, whole_file(data.track_file, file.size));
    const std::string target =
        track_file_name(m_englishName, m_track, whole_file(m_englishRange, m_englishSize));
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", m_source.crc);
    char track[16];
    std::snprintf(track, sizeof track, "%02u", static_cast<unsigned>(m_track));
    // The English track has the dump's mode, so this word fits the patched file as well as the
    // dump's.
    const std::string kind = file.sector_bytes == kSectorSize ? "ISO" : "BIN";
    return "\ntalvoren02-bin.xdelta turns the data track of a disc dump into the English "
           "disc's: track " + std::string(track) + " as a dump of one file a track holds it.\n"
           "Check it first: \"" + source + "\" must be " +
           std::to_string(data.track_file.length) + " bytes long, with CRC32 " + crc + ".\n" +
           "Then: xdelta3 -d -s \"" + source + "\" talvoren02-bin.xdelta \"" + target + "\"\n"
           "With a dump of one file a track you can keep your own cue sheet: keep the dump's \"" +
           source + "\" somewhere else, and put the patched " + kind +
           " in its place under that name.\n";
}

StepResult BinPatch::name() {
    // If the name cannot be given, the proved patch is discarded too, and a new run has to make it
    // again.
    if (const WinError code = m_drafts.draft.commit(kBinPatchPath)) {
        m_drafts.discard();
        out_printf("Unable to name the proved BIN patch \"%s\" (%s)!\n"
                   "The BIN patch file was removed.\n",
                   kBinPatchPath, error_words(code).c_str());
        return {static_cast<int>(code), std::string("the proved BIN patch could not be named \"") +
                                            kBinPatchPath + "\" (" + error_words(code) + ")"};
    }
    return {};
}

void BinPatch::say_made() const {
    out_printf("BIN patch \"%s\": %llu bytes; applied to the dump's data-track BIN it gives the "
               "English disc's byte for byte. The note gives that BIN's size and CRC32 (%08x) "
               "too.\n",
               kBinPatchPath, static_cast<ull>(size_at(kBinPatchPath)), m_source.crc);
}

}  // namespace talv
