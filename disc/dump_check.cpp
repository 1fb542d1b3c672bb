#include "dump_check.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "common/crc32.h"
#include "common/parallel_parts.h"
#include "common/positional_read.h"
#include "cue_words.h"
#include "disc_time.h"

namespace talv {

namespace {

constexpr unsigned kMaxCheckThreads = 16;
// A piece is a whole number of sectors, so that none lies in two, and 1 to 1.2 MB: a read
// large enough to cost little per byte, small enough that the check finds it still in cache.
constexpr std::uint64_t kPieceSectors = 512;

// Where the pass reads and what it checks there.
struct TrackSpan {
    const DumpTrack* track = nullptr;
    const DumpFile* file = nullptr;
    Handle handle = kNoHandle;
    std::uint64_t sector_bytes = 0;  // 2352, or 2048 for an ISO
    std::uint64_t sectors = 0;       // in track_file
    std::uint64_t skipped = 0;       // of them before INDEX 01: in the CRC, not checked
    std::uint64_t gaps_from = kNoGapSectors;  // in the range: the postgap's first sector
    bool raw = false;
    SectorMode mode = SectorMode::Mode1;
};

// A damaged sector as a piece found it, by its place in the range.
struct PieceFault {
    std::uint64_t index = 0;
    SectorCheck check;
    bool form2 = false;
    std::array<std::uint8_t, kHeaderBytes> header{};
};

struct Piece {
    std::vector<std::uint8_t> bytes;  // as read; then the user data, moved to the front
    std::size_t user_bytes = 0;
    std::size_t user_from = 0;  // where the user data starts in bytes
    std::uint32_t crc = 0;
    std::vector<PieceFault> faults;  // the first kKeptDumpFaults
    std::uint64_t fault_count = 0;
    WinError error = kErrorSuccess;
    std::uint64_t error_offset = 0;
};

bool fits_in_file(const DumpTrack& track, const DumpFile& file, std::uint64_t sector_bytes) {
    const FileRange& range = track.track_file;
    const std::uint64_t first = track.first_sector * sector_bytes;
    const std::uint64_t end = (track.first_sector + track.sector_count) * sector_bytes;
    return range.offset % sector_bytes == 0 && range.length % sector_bytes == 0 &&
           range.offset <= first && range.length <= file.size &&
           range.offset <= file.size - range.length && end == range.offset + range.length;
}

// The data track's span, when dump and files fit together as read_dump_tracks makes them.
std::optional<TrackSpan> span_of(const DumpTracks& dump, std::span<const Handle> files) {
    if (dump.data_track >= dump.tracks.size()) return std::nullopt;
    const DumpTrack& track = dump.tracks[dump.data_track];
    if (!is_data(track.mode) || track.file >= dump.files.size() || track.file >= files.size() ||
        files[track.file] == kNoHandle)
        return std::nullopt;
    const DumpFile& file = dump.files[track.file];
    TrackSpan span;
    span.sector_bytes = bytes_per_sector(track.mode);
    if (file.sector_bytes != span.sector_bytes || !fits_in_file(track, file, span.sector_bytes))
        return std::nullopt;
    span.track = &track;
    span.file = &file;
    span.handle = files[track.file];
    span.sectors = track.track_file.length / span.sector_bytes;
    span.skipped = track.pregap_in_file;
    span.raw = track.mode != TrackMode::Mode1_2048;
    span.mode = track.mode == TrackMode::Mode2_2352 ? SectorMode::Mode2 : SectorMode::Mode1;
    return span;
}

// The absolute sector the range's sector `index` (at or past INDEX 01) should be: one that
// no header can name fails the address check, as it should.
std::uint32_t expected_sector(const TrackSpan& span, std::uint64_t index) {
    const std::uint64_t sector = span.track->start + (index - span.skipped);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sector, std::numeric_limits<std::uint32_t>::max()));
}

void note_fault(Piece& piece, const PieceFault& fault) {
    ++piece.fault_count;
    if (piece.faults.size() < kKeptDumpFaults) piece.faults.push_back(fault);
}

// A form 2 sector's 2324 bytes have no place in a track of 2048-byte sectors, unless they are
// all zero: some MODE2 dumps write their gaps so.
bool misplaced_form2(const TrackSpan& span, const SectorCheck& check,
                     const std::uint8_t* sector) {
    if (span.mode != SectorMode::Mode2 || check.user_bytes != kForm2UserDataBytes) return false;
    const std::uint8_t* user = sector + kMode2UserOffset;
    return std::any_of(user, user + kForm2UserDataBytes, [](std::uint8_t b) { return b != 0; });
}

// Checks the piece's sectors at or past INDEX 01 and moves their user data to its front, in
// order: each sector's user data lands before the next sector's bytes, which are still whole.
// A postgap sector coded as an all-zero block, or as a mode 0 sector (sync, its address, mode 0,
// zeros): a gap of no user data.
bool plain_gap(const std::uint8_t* sector, std::uint32_t expected) {
    const auto zero = [](const std::uint8_t* from, std::size_t count) {
        return std::all_of(from, from + count, [](std::uint8_t b) { return b == 0; });
    };
    if (zero(sector, kRawSectorBytes)) return true;
    const auto address = header_address(expected);
    return std::equal(kSyncPattern.begin(), kSyncPattern.end(), sector) &&
           std::equal(address.begin(), address.end(), sector + kHeaderOffset) &&
           sector[kModeOffset] == 0 && zero(sector + kHeaderOffset + kHeaderBytes,
                                            kRawSectorBytes - kHeaderOffset - kHeaderBytes);
}

void check_sectors(const TrackSpan& span, std::uint64_t first, std::size_t count, Piece& piece) {
    std::uint8_t* bytes = piece.bytes.data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t index = first + i;
        if (index < span.skipped) continue;
        const std::uint8_t* sector = bytes + i * kRawSectorBytes;
        if (index >= span.gaps_from && plain_gap(sector, expected_sector(span, index))) {
            std::memset(bytes + piece.user_bytes, 0, kUserDataBytes);
            piece.user_bytes += kUserDataBytes;
            continue;
        }
        const SectorCheck check = check_sector({sector, kRawSectorBytes},
                                               expected_sector(span, index), span.mode);
        const bool form2 = misplaced_form2(span, check, sector);
        if (!check.whole() || form2) {
            PieceFault fault{index, check, form2, {}};
            std::copy_n(sector + kHeaderOffset, kHeaderBytes, fault.header.begin());
            note_fault(piece, fault);
        }
        // By the mode expected: a form 2 sector's first 2048 bytes lie where form 1's would.
        const std::size_t user_offset =
            span.mode == SectorMode::Mode1 ? kMode1UserOffset : kMode2UserOffset;
        std::memmove(bytes + piece.user_bytes, sector + user_offset, kUserDataBytes);
        piece.user_bytes += kUserDataBytes;
    }
}

// Reads piece `index` of the range, takes its CRC and checks its sectors.
void fill_piece(const TrackSpan& span, std::size_t index, Piece& piece) {
    const std::uint64_t first = std::uint64_t{index} * kPieceSectors;
    const auto count = static_cast<std::size_t>(std::min(kPieceSectors, span.sectors - first));
    piece.user_bytes = 0;
    piece.user_from = 0;
    piece.faults.clear();
    piece.fault_count = 0;
    piece.error = kErrorSuccess;
    if (piece.bytes.empty()) piece.bytes.resize(kPieceSectors * span.sector_bytes);
    const auto read = std::span(piece.bytes).first(count * span.sector_bytes);
    std::uint64_t at = span.track->track_file.offset + first * span.sector_bytes;
    if (interrupted()) piece.error = kErrorCancelled;
    if (!piece.error) piece.error = read_exactly(span.handle, at, read, &at);
    if (piece.error) {
        piece.error_offset = at;
        return;
    }
    piece.crc = crc32_of(read);
    if (span.raw) {
        check_sectors(span, first, count, piece);
        return;
    }
    const std::uint64_t skip =
        span.skipped > first ? std::min<std::uint64_t>(span.skipped - first, count) : 0;
    piece.user_from = static_cast<std::size_t>(skip * span.sector_bytes);
    piece.user_bytes = read.size() - piece.user_from;
}

// The pass's state on the caller's thread: what it has taken of the pieces so far.
class Taker {
public:
    Taker(const TrackSpan& span, const UserDataSink& sink, DumpCheck& result)
        : m_span(span), m_sink(sink), m_result(result) {}

    // Takes the next piece: its CRC, faults and user data. False when the pass stops here.
    bool take(const Piece& piece) {
        if (piece.error) {
            m_result.error = piece.error;
            m_result.error_offset = piece.error_offset;
            return false;
        }
        m_crc = crc32_joined(m_crc, piece.crc, piece_bytes());
        m_result.fault_count += piece.fault_count;
        for (const PieceFault& fault : piece.faults) keep(fault);
        ++m_taken;
        if (piece.user_bytes == 0) return true;
        const WinError code =
            m_sink(std::span(piece.bytes).subspan(piece.user_from, piece.user_bytes));
        if (code == kErrorSuccess) return true;
        m_result.error = code;
        m_result.sink_failed = true;
        return false;
    }

    [[nodiscard]] std::uint32_t crc() const { return m_crc; }

private:
    std::size_t piece_bytes() const {
        const std::uint64_t first = std::uint64_t{m_taken} * kPieceSectors;
        return static_cast<std::size_t>(std::min(kPieceSectors, m_span.sectors - first) *
                                        m_span.sector_bytes);
    }

    void keep(const PieceFault& fault) {
        if (m_result.faults.size() >= kKeptDumpFaults) return;
        DumpFault kept;
        kept.track = m_span.track->number;
        kept.sector = expected_sector(m_span, fault.index);
        kept.file = m_span.file->name;
        kept.offset = m_span.track->track_file.offset + fault.index * m_span.sector_bytes;
        kept.mode = m_span.mode;
        kept.check = fault.check;
        kept.form2 = fault.form2;
        kept.header = fault.header;
        m_result.faults.push_back(std::move(kept));
    }

    const TrackSpan& m_span;
    const UserDataSink& m_sink;
    DumpCheck& m_result;
    std::uint32_t m_crc = crc32_of({});
    std::size_t m_taken = 0;
};

// Every piece on the calling thread.
bool run_here(const TrackSpan& span, std::size_t pieces, Taker& taker) {
    Piece piece;
    for (std::size_t i = 0; i < pieces; ++i) {
        fill_piece(span, i, piece);
        if (!taker.take(piece)) return false;
    }
    return true;
}

// Pieces a batch at a time, a piece for each thread: each job of the pool fills a batch on its
// threads while the caller's thread, as part 0, takes the batch before it. The threads are kept
// from batch to batch: starting them anew took as long as a batch's check. The caller's thread
// never goes past a piece that failed, and every piece before it was filled.
bool run_on_threads(const TrackSpan& span, std::size_t pieces, unsigned threads, Taker& taker) {
    const std::size_t batch = threads;
    const std::size_t batches = (pieces + batch - 1) / batch;
    std::array<std::vector<Piece>, 2> sets{std::vector<Piece>(batch), std::vector<Piece>(batch)};
    PartPool pool;
    bool going = true;  // part 0's alone, which runs on the caller's thread
    for (std::size_t b = 0; b <= batches && going; ++b) {
        const std::size_t first = b * batch;
        const std::size_t count = b < batches ? std::min(batch, pieces - first) : 0;
        std::vector<Piece>& filled = sets[b % 2];
        const std::vector<Piece>& taken = sets[(b + 1) % 2];
        pool.run(count + 1, [&](std::size_t part) {
            if (part > 0) {
                fill_piece(span, first + part - 1, filled[part - 1]);
                return;
            }
            if (b == 0) return;
            for (std::size_t i = 0; i < batch && first - batch + i < pieces; ++i) {
                if (taker.take(taken[i])) continue;
                going = false;
                return;
            }
        });
    }
    return going;
}

const char* fault_words(SectorFault fault) {
    switch (fault) {
        case SectorFault::Size: return "the sector is cut short";
        case SectorFault::Sync: return "the sync pattern is wrong";
        case SectorFault::Address: return "the header's address is wrong";
        case SectorFault::Mode: return "the mode byte is wrong";
        case SectorFault::Edc: return "the EDC does not match";
        case SectorFault::Ecc: return "the ECC does not match";
    }
    return "it does not check";
}

std::string hex_byte(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// What failed first, with what the header holds where that is the fault.
std::string what_failed(const DumpFault& fault) {
    const std::optional<SectorFault> first = fault.check.first();
    if (fault.form2 && (!first || *first >= SectorFault::Edc))
        return "it is a MODE2 form 2 sector, in a track of form 1 sectors";
    if (!first) return "it does not check";
    const auto& h = fault.header;
    if (*first == SectorFault::Address) {
        const std::string found = hex_byte(h[0]) + ":" + hex_byte(h[1]) + ":" + hex_byte(h[2]);
        const auto named = sector_of_header_address({h[0], h[1], h[2]});
        if (!named) return "the header's address (" + found + ") is no address";
        return "the header's address (" + found + ") is that of sector " + std::to_string(*named);
    }
    if (*first == SectorFault::Mode)
        return "the mode byte is " + hex_byte(h[3]) + ", not " +
               hex_byte(static_cast<std::uint8_t>(fault.mode));
    return fault_words(*first);
}

}  // namespace

unsigned dump_check_threads() { return usable_threads(kMaxCheckThreads); }

DumpCheck check_dump_track(const DumpTracks& dump, std::span<const Handle> files,
                           const UserDataSink& sink, unsigned threads, std::uint64_t gaps_from) {
    DumpCheck result;
    std::optional<TrackSpan> span = span_of(dump, files);
    if (!span) {
        result.error = kErrorInvalidParameter;
        return result;
    }
    if (gaps_from != kNoGapSectors) span->gaps_from = span->skipped + gaps_from;
    result.bytes = span->track->track_file.length;
    result.sectors = span->sectors - span->skipped;
    const auto pieces =
        static_cast<std::size_t>((span->sectors + kPieceSectors - 1) / kPieceSectors);
    const std::size_t most = std::max<std::size_t>(pieces, 1);
    const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, most));
    Taker taker(*span, sink, result);
    const bool done = workers == 1 ? run_here(*span, pieces, taker)
                                   : run_on_threads(*span, pieces, workers, taker);
    if (done) result.crc32 = taker.crc();
    return result;
}

std::string dump_fault_line(const DumpFault& fault) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%08" PRIx64, fault.offset);
    // The address its header should hold: the sector + 150, as minute, second and frame.
    const std::uint64_t frames = std::uint64_t{fault.sector} + kAddressOffsetFrames;
    const std::string time = frames < kTimeLimitFrames
                                 ? cue_time_text(static_cast<std::uint32_t>(frames))
                                 : std::string("past 99:59:74");
    return "track " + cue_number_text(fault.track) + ", sector " + std::to_string(fault.sector) +
           " (address " + time + "), \"" + fault.file + "\" at byte " + offset + ": " +
           what_failed(fault);
}

std::string dump_fault_count_line(const DumpCheck& check) {
    const std::uint64_t count = check.fault_count;
    std::string line = std::to_string(count) + (count == 1 ? " sector is" : " sectors are") +
                       " damaged";
    if (count > check.faults.size())
        line += ", the first " + std::to_string(check.faults.size()) + " of them listed";
    return line;
}

}  // namespace talv
