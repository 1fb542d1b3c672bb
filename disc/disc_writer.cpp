/*
 * Lays out an English disc from a dump and an English track, then writes it as draft files kept
 * only once all of them are whole. The plan comes first: the source is refused or accepted, each
 * file is split into spans, and the tracks and cue sheet are moved to fit. A writer then checks
 * the dump before any file is made, and follows the spans in order, copying, encoding or
 * readdressing. The plan and the helpers for paths, words and sector jobs also serve the proof, so
 * a change to them changes both sides at once.
 */
#include "disc_writer.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "common/draft_file.h"
#include "common/error_words.h"
#include "common/positional_read.h"
#include "cue_words.h"
#include "cue_writer.h"
#include "disc_time.h"

namespace talv {

namespace {

constexpr char kDiscName[] = "talvoren-english";
constexpr char kCueExtension[] = ".cue";
constexpr char kRawExtension[] = ".bin";
constexpr char kIsoExtension[] = ".iso";

// Sectors one thread takes at a time, and the most threads a piece is shared among.
constexpr std::size_t kRunSectors = 64;
constexpr unsigned kMostThreads = 16;

bool is_raw(const DumpFile& file) { return file.sector_bytes == kRawSectorBytes; }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string file_name(const DumpTracks& dump, std::size_t file) {
    const std::string extension = is_raw(dump.files[file]) ? kRawExtension : kIsoExtension;
    if (dump.layout == DumpLayout::OneBin) return kDiscName + extension;
    // A file that holds several tracks takes the number of the first one listed in it.
    std::uint32_t number = 0;
    for (const DumpTrack& track : dump.tracks) {
        if (track.file == file) {
            number = track.number;
            break;
        }
    }
    return std::string(kDiscName) + " (Track " + cue_number_text(number) + ")" + extension;
}

// Gives the first reason the source cannot be planned, or none. The counts are compared first
// because later code uses the dump's positions to index the sheet's entries and the open files.
std::optional<std::string> source_refusal(const EnglishDiscSource& source) {
    const DumpTracks& dump = source.dump;
    if (source.sheet.files.size() != dump.files.size() ||
        source.sheet.tracks.size() != dump.tracks.size()) {
        return std::string("the cue sheet given is not the one the dump was read from");
    }
    if (source.dump_files.size() != dump.files.size()) {
        return std::to_string(source.dump_files.size()) + " open files given for the dump's " +
               std::to_string(dump.files.size());
    }
    // The plan counts the English track in whole sectors by division, so a part of a sector at the
    // end would otherwise be dropped without a word.
    if (source.english_bytes == 0 || source.english_bytes % kUserDataBytes != 0) {
        return "the English track is " + std::to_string(source.english_bytes) +
               " bytes: not a whole number of " + std::to_string(kUserDataBytes) +
               "-byte sectors, one at least";
    }
    const DumpTrack& data = dump.tracks[dump.data_track];
    // The plan subtracts the original's sectors from the data track's; more of them than the track
    // holds would make that difference wrap.
    if (source.original_sectors == 0 || source.original_sectors > data.sector_count) {
        return "the dump's data track holds " + std::to_string(data.sector_count) +
               " sectors from its INDEX 01: " + std::to_string(source.original_sectors) +
               " cannot have held the original";
    }
    // The English track and the kept postgap both need addresses. With a start of 0, 1000 English
    // sectors and a data track of 900 of which the original filled 750, the end is 0 + 1000 + 150
    // = 1150.
    const std::uint64_t end = data.start + source.english_bytes / kUserDataBytes +
                              (data.sector_count - source.original_sectors);
    // Only raw sectors carry an address, so a dump file without them is not held to this limit.
    if (is_raw(dump.files[data.file]) && end > kAddressedSectors) {
        return "the English data track would end at disc sector " + std::to_string(end) +
               ", past the " + std::to_string(kAddressedSectors) + " a sector's address can name";
    }
    return std::nullopt;
}

// Dropping empty spans keeps the list to real work, and lets write recognise an untouched file by
// its single span.
void add_span(std::vector<DiscSpan>& spans, const DiscSpan& span) {
    if (span.count != 0) spans.push_back(span);
}

// The data track's file: what comes before its INDEX 01 and after its end as it was, the
// English track between, then the dump's sectors past the original's.
std::vector<DiscSpan> data_spans(const EnglishDiscSource& source, const EnglishDiscPlan& plan) {
    const DumpTrack& data = source.dump.tracks[source.dump.data_track];
    const DumpFile& file = source.dump.files[data.file];
    const std::uint64_t bytes = file.sector_bytes;
    // The first disc sector after the English track, where the first postgap sector now belongs.
    const auto after = static_cast<std::uint32_t>(data.start + plan.english_sectors);
    // A place in the dump's file, not on the disc. With INDEX 01 at file sector 150 and an
    // original of 750 sectors in a track of 900, the postgap starts at file sector 900 and is 150
    // sectors long.
    const std::uint64_t gap_first = data.first_sector + plan.original_sectors;
    const std::uint64_t gap_count = data.sector_count - plan.original_sectors;
    const std::uint64_t end = (data.first_sector + data.sector_count) * bytes;
    std::vector<DiscSpan> spans;
    // What precedes INDEX 01 keeps its place on the disc, so it is copied as bytes with nothing
    // changed.
    add_span(spans, {SpanKind::DumpBytes, 0, data.first_sector * bytes, 0});
    if (is_raw(file)) {
        // These two count in sectors and carry the disc sector of their first one, from which each
        // header's address is made.
        add_span(spans, {SpanKind::EnglishSectors, 0, plan.english_sectors,
                         static_cast<std::uint32_t>(data.start)});
        add_span(spans, {SpanKind::Readdressed, gap_first, gap_count, after});
    } else {
        // Without headers there is nothing to make or readdress, so both the English track and the
        // postgap are plain bytes.
        add_span(spans, {SpanKind::EnglishBytes, 0, source.english_bytes, 0});
        add_span(spans, {SpanKind::DumpBytes, gap_first * bytes, gap_count * bytes, 0});
    }
    // Whatever follows the data track in its file is copied byte for byte, though its place on the
    // disc may move.
    add_span(spans, {SpanKind::DumpBytes, end, file.size - end, 0});
    return spans;
}

std::uint64_t span_bytes(const DiscSpan& span, std::uint32_t sector_bytes) {
    return counts_bytes(span.kind) ? span.count : span.count * sector_bytes;
}

// Reads data_file, original_sectors and english_sectors from the plan, so these must be set before
// the call.
std::vector<EnglishFile> english_files(const EnglishDiscSource& source,
                                       const EnglishDiscPlan& plan) {
    std::vector<EnglishFile> files;
    for (std::size_t i = 0; i < source.dump.files.size(); ++i) {
        const DumpFile& dump = source.dump.files[i];
        EnglishFile file{file_name(source.dump, i), i, dump.sector_bytes, {}, 0};
        if (i == plan.data_file) {
            file.spans = data_spans(source, plan);
        } else {
            add_span(file.spans, {SpanKind::DumpBytes, 0, dump.size, 0});
        }
        // The total the proof later holds the written file's size to, and the one write compares
        // with the dump's to find a file it can copy whole.
        for (const DiscSpan& span : file.spans) file.bytes += span_bytes(span, file.sector_bytes);
        files.push_back(std::move(file));
    }
    return files;
}

// The dump's tracks with the data track grown and those after it moved on the disc (and, in
// the one BIN, in the file).
std::vector<EnglishTrack> english_tracks(const DumpTracks& dump, std::int64_t growth) {
    std::vector<EnglishTrack> tracks;
    for (std::size_t i = 0; i < dump.tracks.size(); ++i) {
        const DumpTrack& t = dump.tracks[i];
        EnglishTrack track{t.number, t.mode, t.file, t.first_sector, t.sector_count, t.start};
        const auto moved = [growth](std::uint64_t value) {
            // The sum is made in signed numbers because growth is negative when the English track
            // is shorter: 1000 with a growth of -20 gives 980.
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(value) + growth);
        };
        // The data track keeps its start and changes only its length; the postgap sectors it was
        // counted with are still in it.
        if (i == dump.data_track) track.sector_count = moved(track.sector_count);
        if (i > dump.data_track) {
            // Every later track moves on the disc, but its place within its file changes only when
            // it shares the data track's file.
            track.start = moved(track.start);
            if (dump.tracks[dump.data_track].file == t.file)
                track.first_sector = moved(t.first_sector);
        }
        tracks.push_back(track);
    }
    return tracks;
}

// Writes the files of a plan, a piece at a time: what a piece reads and makes, in buffers
// kept from piece to piece.
class DiscWriter {
public:
    // Both are held by reference and must outlive the writer.
    DiscWriter(const EnglishDiscSource& source, const EnglishDiscPlan& plan)
        : m_source(source), m_plan(plan) {}

    // Reads and checks what the writing needs of the dump before a byte is written.
    [[nodiscard]] bool check_dump();
    [[nodiscard]] bool write(DraftFile& draft, const EnglishFile& file);
    // The result is false in every case, for use in a return. A code of kErrorSuccess goes with a
    // failure that lies in the sectors, not in a system call.
    [[nodiscard]] bool fail(WinError code, std::string what) {
        m_code = code;
        m_error = std::move(what);
        return false;
    }
    [[nodiscard]] WinError code() const { return m_code; }
    [[nodiscard]] const std::string& error() const { return m_error; }

private:
    [[nodiscard]] bool copy_bytes(DraftFile& draft, const DiscSpan& span, Handle from,
                                  const std::string& source_words);
    // What one thread reads and makes of a piece of the English track's sectors.
    struct Slice {
        std::vector<std::uint8_t> in;
        std::optional<SectorTrouble> trouble;
        WinError code = kErrorSuccess;  // a failed read's
    };
    void make_slice(const DiscSpan& span, std::uint64_t first, std::size_t count,
                    std::span<std::uint8_t> out, Slice& slice);
    [[nodiscard]] bool english_sectors(DraftFile& draft, const DiscSpan& span);
    [[nodiscard]] bool readdressed_piece(DraftFile& draft, const DiscSpan& span, std::uint64_t done,
                                         std::size_t count);
    [[nodiscard]] bool read_gap(const DiscSpan& span, std::uint64_t done, std::size_t count);
    [[nodiscard]] bool check_gap(const DiscSpan& span);
    [[nodiscard]] bool put(DraftFile& draft, std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool stopped();
    [[nodiscard]] bool sector_trouble(const SectorTrouble& trouble, std::uint64_t file_sector,
                                      std::uint64_t disc_sector);

    const EnglishDiscSource& m_source;
    const EnglishDiscPlan& m_plan;
    const EnglishFile* m_file = nullptr;  // the one being written
    std::uint64_t m_at = 0;               // its bytes written so far
    // Holds the bytes of copy_bytes; m_out holds the postgap's pieces, and is lent to
    // read_subheaders as room to read into.
    std::vector<std::uint8_t> m_in;
    std::vector<std::uint8_t> m_out;
    Subheaders m_subheaders;  // MODE2
    std::vector<Slice> m_slices;  // one for each thread
    PartPool m_pool;
    WinError m_code = kErrorSuccess;
    std::string m_error;
};

// True means stop, with the failure already recorded. It names m_file, so it can be called only
// after write has set that.
bool DiscWriter::stopped() {
    if (!interrupted()) return false;
    return !fail(kErrorCancelled,
                 m_file->name + " was not finished: " + error_words(kErrorCancelled));
}

bool DiscWriter::put(DraftFile& draft, std::span<const std::uint8_t> bytes) {
    if (const WinError code = draft.write(bytes)) {
        return fail(code, m_file->name + " cannot be written: " + error_words(code));
    }
    // Counted only after the write went well, so m_at stays at the start of the piece while a
    // failure in it is being told.
    m_at += bytes.size();
    return true;
}

bool DiscWriter::sector_trouble(const SectorTrouble& trouble, std::uint64_t file_sector,
                                std::uint64_t disc_sector) {
    return fail(kErrorSuccess,
                m_file->name + ", sector " + std::to_string(file_sector + trouble.sector) +
                    disc_sector_words(disc_sector + trouble.sector) + ": " + trouble.why);
}

bool DiscWriter::copy_bytes(DraftFile& draft, const DiscSpan& span, Handle from,
                            const std::string& source_words) {
    m_in.resize(kPieceSectors * kRawSectorBytes);
    for (std::uint64_t done = 0; done < span.count;) {
        // Asked once a piece, which bounds how much more is written after an interruption.
        if (stopped()) return false;
        // The last piece is cut to what the span has left; the buffer itself keeps its size.
        const auto bytes = std::span(m_in).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(m_in.size(), span.count - done)));
        if (const WinError code = read_exactly(from, span.from + done, bytes)) {
            return fail(code, source_words + " cannot be read at byte " +
                                  std::to_string(span.from + done) + ": " + error_words(code));
        }
        if (!put(draft, bytes)) return false;
        done += bytes.size();
    }
    return true;
}

// Sectors [first, first + count) of the span into out: each thread reads its share of the
// English track and makes its sectors. A failed read or a sector that cannot be made is kept in
// the slice's trouble, its sector counted from the span's start.
void DiscWriter::make_slice(const DiscSpan& span, std::uint64_t first, std::size_t count,
                            std::span<std::uint8_t> out, Slice& slice) {
    // Runs on several threads at once with no lock: each call changes only its own slice and its
    // own part of out, and just reads the source, the plan and the subheaders. The slice is used
    // again for later pieces, so old trouble is cleared first.
    slice.trouble.reset();
    slice.code = kErrorSuccess;
    slice.in.resize(count * kUserDataBytes);
    const std::uint64_t english = span.from + first;
    if (const WinError code = read_exactly(m_source.english, english * kUserDataBytes, slice.in)) {
        // The code is what tells a failed read from a sector that cannot be made when
        // english_sectors looks through the slices.
        slice.code = code;
        slice.trouble = SectorTrouble{static_cast<std::size_t>(first),
                                      "the English track cannot be read at sector " +
                                          std::to_string(english) + ": " + error_words(code)};
        return;
    }
    const bool mode2 = m_plan.data_mode == TrackMode::Mode2_2352;
    for (std::size_t i = 0; i < count; ++i) {
        const auto user = std::span(slice.in).subspan(i * kUserDataBytes, kUserDataBytes);
        const auto sector_out = out.subspan(i * kRawSectorBytes, kRawSectorBytes);
        // The address counts from the span's start, not the slice's: a span at disc sector 150,
        // with first at 64, gives the slice's third sector 150 + 66 = 216.
        const auto at = span.disc_sector + static_cast<std::uint32_t>(first + i);
        const EncodeStatus status =
            mode2 ? encode_mode2_form1(at, m_subheaders.for_english(english + i), user, sector_out)
                  : encode_mode1(at, user, sector_out);
        if (status != EncodeStatus::Written) {
            // The slice ends at its first bad sector, so its trouble is the lowest one in its
            // share.
            slice.trouble = SectorTrouble{static_cast<std::size_t>(first + i),
                                          "the English sector cannot be made"};
            return;
        }
    }
}

// The English track's sectors, a piece at a time: while the pool's threads read and make one
// piece, the caller's thread writes the one before, so the writing waits on no making.
bool DiscWriter::english_sectors(DraftFile& draft, const DiscSpan& span) {
    // Rounded up, so a last piece that is not full still gets its turn.
    const std::size_t pieces = static_cast<std::size_t>((span.count + kPieceSectors - 1) / kPieceSectors);
    const unsigned workers = usable_threads(kMostThreads);
    m_slices.resize(workers);
    // Two buffers take turns: piece p is made in one while piece p - 1 is written from the other.
    std::array<std::vector<std::uint8_t>, 2> out;
    // Taken before any put moves m_at, because the slices count their troubles from the span's
    // start.
    const std::uint64_t file_sector = m_at / kRawSectorBytes;
    bool written = true;
    std::size_t last_bytes = 0;
    // There is one turn more than there are pieces. With three pieces, turn 0 only makes, turns 1
    // and 2 make one and write the one before, and turn 3 only writes the last.
    for (std::size_t p = 0; p <= pieces && written; ++p) {
        if (stopped()) return false;
        const std::uint64_t first = std::uint64_t{p} * kPieceSectors;
        // On the extra turn nothing is left to make, so every share below comes out empty.
        const auto count = p < pieces ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                            kPieceSectors, span.count - first))
                                      : std::size_t{0};
        std::vector<std::uint8_t>& made = out[p % 2];
        // This buffer's former piece was written in the turn before, so it may be overwritten now.
        // It is resized before the parts start, as they hold views into it.
        made.resize(count * kRawSectorBytes);
        // Rounded up, so the last shares may be short or empty: 10 sectors among 4 workers go as
        // 3, 3, 3 and 1.
        const std::size_t share = (count + workers - 1) / workers;
        // Part 0 writes, and part k makes the share of slice k - 1, which is why there is one part
        // more than workers.
        m_pool.run(workers + 1, [&](std::size_t part) {
            if (part == 0) {
                // Only part 0 touches written, m_at and the failure's words; the others keep
                // theirs in their slices, so nothing here is shared between threads.
                if (p > 0) written = put(draft, std::span(out[(p - 1) % 2]).first(last_bytes));
                return;
            }
            const std::size_t from = std::min(count, (part - 1) * share);
            const std::size_t n = std::min(count - from, share);
            // Cleared even when the share is empty, so that the look through the slices after the
            // run finds troubles of this piece alone.
            m_slices[part - 1].trouble.reset();
            if (n == 0) return;
            make_slice(span, first + from, n,
                       std::span(made).subspan(from * kRawSectorBytes, n * kRawSectorBytes),
                       m_slices[part - 1]);
        });
        // Set after the run, because part 0 still needed the size of the piece before.
        last_bytes = made.size();
        // The slices stand in sector order, so the first trouble found is the one at the lowest
        // sector. Since this comes before the next turn, a piece with trouble is never written.
        for (const Slice& slice : m_slices) {
            if (!slice.trouble) continue;
            if (slice.code != kErrorSuccess) return fail(slice.code, slice.trouble->why);
            return sector_trouble({slice.trouble->sector, slice.trouble->why}, file_sector,
                                  span.disc_sector);
        }
    }
    return written;
}

// What is wrong with a dump's postgap sector at its old address, if anything. One whose EDC and
// ECC cover its address must be whole there: made again for its new one, a damaged sector would
// pass for whole.
std::optional<std::string> gap_sector_fault(std::span<const std::uint8_t> bytes,
                                            std::uint64_t old_sector) {
    // Other kinds are passed without a check and go on to be readdressed as they are.
    const auto kind = sector_kind(bytes.first<kRawSectorBytes>());
    if (kind != SectorKind::Mode1 && kind != SectorKind::Mode2Form1) return std::nullopt;
    const SectorMode mode = kind == SectorKind::Mode1 ? SectorMode::Mode1 : SectorMode::Mode2;
    const SectorCheck check = check_sector(bytes, static_cast<std::uint32_t>(old_sector), mode);
    if (check.whole()) return std::nullopt;
    return std::string("its ") + sector_fault_words(*check.first()) +
           " is wrong, and a new address would hide it";
}

// Reads one piece into m_out, with span.from and done in sectors of the dump's file. check_gap
// looks at the result there, and readdressed_piece changes it in place before writing it.
bool DiscWriter::read_gap(const DiscSpan& span, std::uint64_t done, std::size_t count) {
    const std::uint64_t first = span.from + done;
    m_out.resize(count * kRawSectorBytes);
    const std::size_t file = m_plan.data_file;
    if (const WinError code =
            read_exactly(m_source.dump_files[file], first * kRawSectorBytes, m_out)) {
        return fail(code, "the dump's " + quoted(m_source.dump.files[file].name) +
                              " cannot be read at sector " + std::to_string(first) + ": " +
                              error_words(code));
    }
    return true;
}

bool DiscWriter::check_gap(const DiscSpan& span) {
    const DumpTrack& data = m_source.dump.tracks[m_source.dump.data_track];
    for (std::uint64_t done = 0; done < span.count;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSectors, span.count - done));
        if (!read_gap(span, done, count)) return false;
        const std::uint64_t first = span.from + done;
        // Turns a place in the file into the sector's present place on the disc, which its header
        // should name. A track that starts at disc sector 1000 and file sector 0 has file sector
        // 750 at 1750.
        const std::uint64_t old_sector = data.start + first - data.first_sector;
        const auto trouble =
            run_on_sectors(m_pool, count, [&](std::size_t, std::size_t from, std::size_t n) {
            for (std::size_t i = from; i < from + n; ++i) {
                auto why = gap_sector_fault(
                    std::span(m_out).subspan(i * kRawSectorBytes, kRawSectorBytes), old_sector + i);
                if (why) return std::optional<SectorTrouble>({i, std::move(*why)});
            }
            return std::optional<SectorTrouble>();
        });
        if (trouble) {
            // Worded here and not through sector_trouble, which names m_file: that is still null,
            // since the check runs before the first write. The sector named is also one of the
            // dump's, not of a file being written.
            return fail(kErrorSuccess,
                        "the dump's " + quoted(m_source.dump.files[m_plan.data_file].name) +
                            ", sector " + std::to_string(first + trouble->sector) +
                            disc_sector_words(old_sector + trouble->sector) + ": " + trouble->why);
        }
        done += count;
    }
    return true;
}

// Must run before write: for MODE2 it fills the subheaders make_slice looks up, and it finds a
// damaged postgap while no draft has been made yet.
bool DiscWriter::check_dump() {
    if (m_plan.data_mode == TrackMode::Mode2_2352) {
        m_subheaders = read_subheaders(m_source, m_plan, m_out);
        if (!m_subheaders.error.empty()) return fail(m_subheaders.code, m_subheaders.error);
    }
    // Only the data track's file can have a readdressed span, as data_spans alone makes them.
    for (const DiscSpan& span : m_plan.files[m_plan.data_file].spans) {
        if (span.kind == SpanKind::Readdressed && !check_gap(span)) return false;
    }
    return true;
}

// The postgap checked whole by check_dump, each sector takes its new address.
bool DiscWriter::readdressed_piece(DraftFile& draft, const DiscSpan& span, std::uint64_t done,
                                   std::size_t count) {
    // The piece is read from the dump a second time, since check_gap kept nothing of it but its
    // verdict.
    if (!read_gap(span, done, count)) return false;
    const std::uint32_t sector = span.disc_sector + static_cast<std::uint32_t>(done);
    for (std::size_t i = 0; i < count; ++i) {
        const auto bytes = std::span(m_out).subspan(i * kRawSectorBytes, kRawSectorBytes);
        const Readdressed result = readdress(sector + static_cast<std::uint32_t>(i), bytes);
        // Only these two results stop the writing. After any other, the sector goes out as
        // readdress left it in m_out.
        if (result == Readdressed::WrongSize || result == Readdressed::SectorPastLimit) {
            // Earlier pieces have already moved m_at, so it stands at this piece's first sector,
            // as does sector; i is counted from there too.
            return sector_trouble({i, "the dump's sector cannot be given its new address"},
                                  m_at / kRawSectorBytes, sector);
        }
    }
    return put(draft, m_out);
}

bool DiscWriter::write(DraftFile& draft, const EnglishFile& file) {
    m_file = &file;
    m_at = 0;
    const Handle dump = m_source.dump_files[file.dump_file];
    const DumpFile& dump_file = m_source.dump.files[file.dump_file];
    // A file that is the dump's, whole, is copied by the system, which may share its blocks.
    const bool whole_copy = file.spans.size() == 1 && file.spans[0].kind == SpanKind::DumpBytes &&
                            file.bytes == dump_file.size;
    // The whole copy fills the draft in this one call, while a created draft is filled by the
    // spans below.
    const NewFileResult made =
        whole_copy ? draft.copy_from(dump, FileRange{}, kNoHandle) : draft.create(kNoHandle);
    if (made.code != kErrorSuccess) {
        return fail(made.code, file.name + " cannot be made: " + error_words(made.code));
    }
    if (whole_copy) return true;
    for (const DiscSpan& span : file.spans) {
        // Stays true for a span that the branches below do not take, so each kind is handled by
        // just one of them.
        bool written = true;
        if (span.kind == SpanKind::DumpBytes) {
            written = copy_bytes(draft, span, dump, "the dump's " + quoted(dump_file.name));
        } else if (span.kind == SpanKind::EnglishBytes) {
            written = copy_bytes(draft, span, m_source.english, "the English track");
        }
        if (span.kind == SpanKind::EnglishSectors) written = english_sectors(draft, span);
        // A failed piece ends the loop through written; the kind in the condition keeps other
        // spans out of it.
        for (std::uint64_t done = 0; span.kind == SpanKind::Readdressed && written &&
                                     done < span.count;) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSectors, span.count - done));
            written = !stopped() && readdressed_piece(draft, span, done, count);
            done += count;
        }
        if (!written) return false;
    }
    return true;
}

}  // namespace

// Tells the unit of a span's from and count: bytes for these two kinds, sectors for the rest. Code
// that adds up or walks spans must ask this first.
bool counts_bytes(SpanKind kind) {
    return kind == SpanKind::DumpBytes || kind == SpanKind::EnglishBytes;
}

// Works from sizes and positions and reads no sector itself. The proof calls it again with the
// same source to learn what should have been written, so the result must depend on nothing but the
// source.
DiscPlanning plan_english_disc(const EnglishDiscSource& source) {
    if (auto refusal = source_refusal(source)) return {std::nullopt, std::move(*refusal)};
    const DumpTracks& dump = source.dump;
    const DumpTrack& data = dump.tracks[dump.data_track];
    EnglishDiscPlan plan;
    // These fields come first because english_files reads them from the plan while it lays out the
    // data track's file.
    plan.data_mode = data.mode;
    plan.data_file = data.file;
    plan.original_first = data.first_sector;
    plan.original_sectors = source.original_sectors;
    plan.english_sectors = source.english_bytes / kUserDataBytes;
    // Signed, since the English track may be shorter: 700 sectors in place of 750 give -50.
    const std::int64_t growth = static_cast<std::int64_t>(plan.english_sectors) -
                                static_cast<std::int64_t>(plan.original_sectors);
    plan.files = english_files(source, plan);
    plan.tracks = english_tracks(dump, growth);
    // The last track is taken from the moved tracks, so its start and length already hold the
    // growth; the postgap after it is not part of its length and comes from the dump.
    plan.disc_sectors =
        plan.tracks.back().start + plan.tracks.back().sector_count + dump.tracks.back().postgap;
    CueRewrite rewrite;
    // One name for each FILE in the sheet's order, which holds because source_refusal compared the
    // counts and the files follow the dump's order.
    for (const EnglishFile& file : plan.files) rewrite.file_names.push_back(file.name);
    rewrite.shift = growth;
    CueWriting cue = write_cue_sheet(source.sheet, rewrite);
    if (!cue.text) return {std::nullopt, "the cue sheet cannot be written: " + cue.error.message()};
    plan.cue_name = std::string(kDiscName) + kCueExtension;
    plan.cue_text = std::move(*cue.text);
    return {std::move(plan), {}};
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
    // The system's own separator, as its paths (and the messages that show them) have it.
#if defined(_WIN32)
    constexpr char kSeparator = '\\';
    // A folder may end in either slash here; without this a second separator would be added after
    // the first.
    if (!folder.empty() && folder.back() == '/') return folder + name;
#else
    constexpr char kSeparator = '/';
#endif
    // An empty folder gives the bare name, not a path from the root. On systems with the slash,
    // "out" and "a.cue" give "out/a.cue".
    if (folder.empty() || folder.back() == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

// Every mode but Mode2_2352 counts as MODE1, so a new raw mode would need its own case here.
SectorMode sector_mode_of(TrackMode mode) {
    return mode == TrackMode::Mode2_2352 ? SectorMode::Mode2 : SectorMode::Mode1;
}

// The words are made to stand between "its" and "is wrong" in the callers' messages.
const char* sector_fault_words(SectorFault fault) {
    switch (fault) {
        case SectorFault::Size: return "size";
        case SectorFault::Sync: return "sync";
        case SectorFault::Address: return "address";
        case SectorFault::Mode: return "mode byte";
        case SectorFault::Edc: return "EDC";
        case SectorFault::Ecc: return "ECC";
    }
    return "sector";
}

// Starts with a space so that it can follow a sector number directly: sector 0 gives " (disc
// sector 0, address 00:02:00)".
std::string disc_sector_words(std::uint64_t sector) {
    std::string words = " (disc sector " + std::to_string(sector);
    // Past this limit a sector has no address, and cue_time_text would wrap its minutes, so only
    // the number is given.
    if (sector < kAddressedSectors) {
        words +=
            ", address " + cue_time_text(static_cast<std::uint32_t>(sector) + kAddressOffsetFrames);
    }
    return words + ")";
}

// Collects one subheader for each sector of the original, in order. It ends at the first trouble
// with error set, so a caller must look at error before using the rest. The buffer is only room to
// read into and ends up holding the last piece read.
Subheaders read_subheaders(const EnglishDiscSource& source, const EnglishDiscPlan& plan,
                           std::vector<std::uint8_t>& buffer) {
    Subheaders result;
    const std::string& name = source.dump.files[plan.data_file].name;
    for (std::uint64_t done = 0; done < plan.original_sectors;) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kPieceSectors, plan.original_sectors - done));
        const std::uint64_t first = plan.original_first + done;
        buffer.resize(count * kRawSectorBytes);
        if (const WinError code =
                read_exactly(source.dump_files[plan.data_file], first * kRawSectorBytes, buffer)) {
            result.code = code;
            result.error = "the dump's " + quoted(name) + " cannot be read at sector " +
                           std::to_string(first) + ": " + error_words(code);
            return result;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* sub = buffer.data() + i * kRawSectorBytes + kSubheaderOffset;
            // sub already points at the subheader, so the submode's offset in the sector is
            // reduced by the subheader's. Only the first of the two copies is looked at.
            if ((sub[kSubmodeOffset - kSubheaderOffset] & kSubmodeForm2) != 0) {
                result.error = "the dump's " + quoted(name) + ", sector " +
                               std::to_string(first + i) +
                               ", is MODE2 form 2: a 2048-byte sector of the English track "
                               "cannot take its place";
                return result;
            }
            std::copy_n(sub, kSubheaderBytes, result.of.emplace_back().begin());
        }
        done += count;
    }
    return result;
}

// The count run_on_sectors gives the pool; a caller that keeps buffers per worker must size them
// by it.
unsigned sector_workers() { return usable_threads(kMostThreads); }

std::optional<SectorTrouble> run_on_sectors(PartPool& pool, std::size_t count,
                                            const SectorJob& job) {
    // Rounded up: with runs of 64, 130 sectors make three runs of 64, 64 and 2.
    const std::size_t runs = (count + kRunSectors - 1) / kRunSectors;
    // Each run has its own slot, so threads can store what they find without a lock.
    std::vector<std::optional<SectorTrouble>> found(runs);
    const std::size_t failed =
        pool.run_in_order(runs, sector_workers(), [&](std::size_t worker, std::size_t run) {
            const std::size_t first = run * kRunSectors;
            // The job gets its first sector counted from the start of the whole range, and must
            // count its trouble's sector the same way.
            found[run] = job(worker, first, std::min(kRunSectors, count - first));
            return !found[run];
        });
    // The pool giving back the number of runs means that none of them failed; any lower number is
    // the failed run whose trouble is passed on.
    if (failed == runs) return std::nullopt;
    return std::move(found[failed]);
}

DiscWriting write_english_disc(const EnglishDiscSource& source, const std::string& draft_folder) {
    DiscWriting result;
    DiscPlanning planning = plan_english_disc(source);
    if (!planning.plan) {
        result.error = std::move(planning.error);
        return result;
    }
    const EnglishDiscPlan& plan = *planning.plan;
    DiscWriter writer(source, plan);
    // Comes before the first draft, so a dump that cannot be used leaves nothing on the disk to
    // remove.
    if (!writer.check_dump()) return {std::nullopt, writer.code(), writer.error()};
    // Every file stays a draft until all are whole: a failure anywhere removes them all.
    std::deque<DraftFile> drafts;
    WrittenDisc disc;
    for (const EnglishFile& file : plan.files) {
        // A deque does not move its elements when one is added at the end, so the drafts already
        // open stay where they are.
        drafts.emplace_back(path_in_folder(draft_folder, file.name));
        if (!writer.write(drafts.back(), file)) {
            return {std::nullopt, writer.code(), writer.error()};
        }
        disc.files.push_back({drafts.back().path(), file.bytes});
    }
    DraftFile& cue = drafts.emplace_back(path_in_folder(draft_folder, plan.cue_name));
    // The cue sheet is written last, after every file it names has been written in full.
    WinError code = cue.create(kNoHandle).code;
    if (code == kErrorSuccess) {
        code = cue.write(std::span(reinterpret_cast<const std::uint8_t*>(plan.cue_text.data()),
                                   plan.cue_text.size()));
    }
    if (code != kErrorSuccess) {
        return {std::nullopt, code, plan.cue_name + " cannot be written: " + error_words(code)};
    }
    disc.files.push_back({cue.path(), plan.cue_text.size()});
    // A close is where a full disk may show; only once every close went well is any kept.
    for (DraftFile& draft : drafts) {
        // All drafts are closed in a loop of their own: committing each one right after its close
        // could keep some files of a disc whose later file fails.
        if (const WinError closed = draft.close()) {
            return {std::nullopt, closed,
                    draft.path() + " cannot be written: " + error_words(closed)};
        }
    }
    for (DraftFile& draft : drafts) (void)draft.commit();
    // The cue sheet is in the list too, so the total is that of the whole disc folder's new files,
    // not of the track files alone.
    for (const WrittenFile& file : disc.files) disc.bytes += file.bytes;
    disc.sectors = plan.disc_sectors;
    result.disc = std::move(disc);
    return result;
}

}  // namespace talv
