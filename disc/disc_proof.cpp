/*
 * Reads a written disc back and holds it to a plan worked out afresh from the same source. A
 * prover walks each planned file span by span, comparing written bytes and sectors with the dump
 * or the English track, and then reads the cue sheet. It carries the open file, the byte reached
 * in it and the first failure from method to method, so spans must be proved in the plan's order,
 * and the MODE2 subheaders must be read before the first file. The first difference ends the
 * proof, and its words become the result.
 */
#include "disc_proof.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/error_words.h"
#include "common/mapped_file.h"
#include "common/whole_file.h"
#include "cue_file.h"
#include "cue_words.h"

namespace talv {

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The text's lines, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    // An empty line in the middle is kept, but a text that ends in a line end gives no extra empty
    // line after it: "a", CR LF, CR LF, "b" gives the three lines "a", "" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // With no line feed left, find gives npos, and the min makes the rest of the text the last
        // line.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // The step takes the line feed too; a last line without one would otherwise remove one
        // character more than the text has.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Source and plan are held by reference and must outlive the prover. A method that returns false
// has put its words in m_failure through fail, so a caller has only to pass the false on.
class DiscProver {
public:
    DiscProver(const EnglishDiscSource& source, const EnglishDiscPlan& plan)
        : m_source(source), m_plan(plan) {}

    // Reads what the proof needs of the dump beyond what each file's spans read.
    [[nodiscard]] bool prepare();
    [[nodiscard]] bool prove_file(const std::string& folder, const EnglishFile& file);
    [[nodiscard]] bool prove_cue(const std::string& folder);
    // The result is false in every case, which lets a check end with return fail(...).
    [[nodiscard]] bool fail(std::string what) {
        m_failure = std::move(what);
        return false;
    }
    [[nodiscard]] const std::string& failure() const { return m_failure; }

private:
    [[nodiscard]] bool read(Handle file, std::uint64_t at, std::vector<std::uint8_t>& into,
                            std::size_t bytes, const std::string& words);
    [[nodiscard]] bool prove_bytes(const DiscSpan& span, Handle source, const std::string& words);
    [[nodiscard]] bool prove_english(const DiscSpan& span);
    [[nodiscard]] bool prove_gap(const DiscSpan& span, std::uint64_t done, std::size_t count);
    [[nodiscard]] bool sector_trouble(const SectorTrouble& trouble, std::uint64_t disc_sector);
    [[nodiscard]] bool prove_tracks(const CueSheet& sheet, const DumpTracks& read);
    [[nodiscard]] bool prove_cue_text(const std::string& path);

    const EnglishDiscSource& m_source;
    const EnglishDiscPlan& m_plan;
    const EnglishFile* m_file = nullptr;  // the one being proved, and where its span starts
    // Borrowed from the MappedFile that prove_file opens, so it is good only while that call runs.
    Handle m_written = kNoHandle;
    // A byte offset in the written file. prove_file moves it past a span that counts bytes, while
    // prove_english and prove_gap move it themselves once their sectors have passed.
    std::uint64_t m_at = 0;
    std::vector<std::uint8_t> m_mine;
    std::vector<std::uint8_t> m_theirs;
    struct Buffers {
        std::vector<std::uint8_t> mine;
        std::vector<std::uint8_t> theirs;
    };
    std::vector<Buffers> m_buffers;  // one for each of the pool's threads
    // Filled by prepare; in other modes it stays as made, and prove_english hands on a null
    // subheader instead.
    Subheaders m_subheaders;  // MODE2
    PartPool m_pool;
    std::string m_failure;
};

std::string read_failure(const std::string& words, std::uint64_t at, WinError code) {
    return words + " cannot be read at byte " + std::to_string(at) + ": " + error_words(code);
}

// The buffer is resized to just the bytes asked for, so a short last piece leaves nothing of the
// piece before it for a comparison to run into.
bool DiscProver::read(Handle file, std::uint64_t at, std::vector<std::uint8_t>& into,
                      std::size_t bytes, const std::string& words) {
    into.resize(bytes);
    if (const WinError code = read_exactly(file, at, into)) return fail(read_failure(words, at, code));
    return true;
}

// The trouble's sector is counted from where m_at and disc_sector stand, so this must be called
// before m_at moves on. With m_at two raw sectors into the file, a trouble at 3 is named as sector
// 5.
bool DiscProver::sector_trouble(const SectorTrouble& trouble, std::uint64_t disc_sector) {
    return fail(m_file->name + ", sector " +
                std::to_string(m_at / kRawSectorBytes + trouble.sector) +
                disc_sector_words(disc_sector + trouble.sector) + ": " + trouble.why);
}

// Leaves m_at at the span's start and adds done to it for each piece; the caller moves it once the
// whole span has matched.
bool DiscProver::prove_bytes(const DiscSpan& span, Handle source, const std::string& words) {
    const std::size_t piece = kPieceSectors * kRawSectorBytes;
    for (std::uint64_t done = 0; done < span.count;) {
        const auto bytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece, span.count - done));
        if (!read(m_written, m_at + done, m_mine, bytes, m_file->name) ||
            !read(source, span.from + done, m_theirs, bytes, words)) {
            return false;
        }
        // Both buffers were just resized to the same number of bytes, so the comparison cannot run
        // past the end of m_theirs.
        const auto differs = std::mismatch(m_mine.begin(), m_mine.end(), m_theirs.begin());
        if (differs.first != m_mine.end()) {
            // k is the first differing byte within the piece. The file's own sector size turns it
            // into a sector, so in a file of 2048-byte sectors byte 5000 is named as sector 2.
            const auto k = static_cast<std::uint64_t>(differs.first - m_mine.begin());
            return fail(m_file->name + ", sector " +
                        std::to_string((m_at + done + k) / m_file->sector_bytes) + ": byte " +
                        std::to_string(m_at + done + k) + " differs from byte " +
                        std::to_string(span.from + done + k) + " of " + words);
        }
        done += bytes;
    }
    return true;
}

// What is wrong with a written sector the English track gave, if anything.
std::optional<std::string> english_sector_fault(std::span<const std::uint8_t> mine,
                                                std::span<const std::uint8_t> english,
                                                std::uint32_t sector, TrackMode mode,
                                                const std::uint8_t* subheader) {
    // This comes first because the user data's place and size are taken from the check's result,
    // which is used only once the sector has proved whole.
    const SectorCheck check = check_sector(mine, sector, sector_mode_of(mode));
    if (!check.whole())
        return std::string("its ") + sector_fault_words(*check.first()) + " is wrong";
    // A MODE2 sector can be whole and still be form 2, so the size of its user data tells the
    // forms apart before the contents are compared.
    if (check.user_bytes != kUserDataBytes) return std::string("it is MODE2 form 2, not form 1");
    if (!std::equal(english.begin(), english.end(), mine.begin() + check.user_offset)) {
        return std::string("its user data is not the English track's sector's");
    }
    // A sector holds its subheader twice, one copy right after the other, and both must match.
    // Null means the mode has none to compare.
    if (subheader != nullptr) {
        for (std::size_t copy = 0; copy < 2; ++copy) {
            if (!std::equal(subheader, subheader + kSubheaderBytes,
                            mine.begin() + kSubheaderOffset + copy * kSubheaderBytes)) {
                return std::string("its subheader is not the one the dump's sector gave");
            }
        }
    }
    return std::nullopt;
}

// Every sector of the span on the pool's threads, each reading its own runs of the written
// file and of the English track: the reading is shared out as the checking is.
bool DiscProver::prove_english(const DiscSpan& span) {
    const bool mode2 = m_plan.data_mode == TrackMode::Mode2_2352;
    const auto count = static_cast<std::size_t>(span.count);
    // Sized before the threads start, to the same count run_on_sectors hands the pool: each worker
    // then uses its own entry, and the vector does not move under another.
    m_buffers.resize(sector_workers());
    // Marks words that already tell the whole failure, so the end of the method gives them as they
    // are instead of putting a sector in front.
    const auto unread = [](std::size_t sector, std::string why) {
        return std::optional<SectorTrouble>({sector, std::move(why), true});
    };
    const auto trouble = run_on_sectors(m_pool, count, [&](std::size_t worker, std::size_t from,
                                                           std::size_t n) {
        Buffers& b = m_buffers[worker];
        b.mine.resize(n * kRawSectorBytes);
        b.theirs.resize(n * kUserDataBytes);
        // The two offsets advance at different rates: a raw sector in the written file stands for
        // one sector of user data in the English track. Here span.from counts sectors, so it is
        // multiplied too.
        const std::uint64_t at = m_at + from * kRawSectorBytes;
        const std::uint64_t english = (span.from + from) * kUserDataBytes;
        if (const WinError code = read_exactly(m_written, at, b.mine))
            return unread(from, read_failure(m_file->name, at, code));
        if (const WinError code = read_exactly(m_source.english, english, b.theirs))
            return unread(from, read_failure("the English track", english, code));
        for (std::size_t i = 0; i < n; ++i) {
            // The address expected is the span's first disc sector plus the place in the span; the
            // subheader is looked up by the English track's sector, the same number the writer
            // looks it up by.
            const auto why = english_sector_fault(
                std::span(b.mine).subspan(i * kRawSectorBytes, kRawSectorBytes),
                std::span(b.theirs).subspan(i * kUserDataBytes, kUserDataBytes),
                span.disc_sector + static_cast<std::uint32_t>(from + i), m_plan.data_mode,
                mode2 ? m_subheaders.for_english(span.from + from + i).data() : nullptr);
            if (why) return std::optional<SectorTrouble>({from + i, *why});
        }
        return std::optional<SectorTrouble>();
    });
    // A failed read comes back through the same channel as a wrong sector but must not be told as
    // one.
    if (trouble && trouble->unread) return fail(trouble->why);
    if (trouble) return sector_trouble(*trouble, span.disc_sector);
    // Moved only here, since both the jobs and sector_trouble reckon from the span's start.
    m_at += count * kRawSectorBytes;
    return true;
}

// What is wrong with a written postgap sector, held to the dump's given its new address.
std::optional<std::string> gap_sector_fault(std::span<const std::uint8_t> mine,
                                            std::span<const std::uint8_t> dump,
                                            std::uint32_t sector) {
    // The dump's sector is copied and given its new address with the same function the writer
    // uses, which gives the exact bytes the written one should hold.
    std::array<std::uint8_t, kRawSectorBytes> expected;
    std::copy(dump.begin(), dump.end(), expected.begin());
    (void)readdress(sector, expected);  // the writer refused the sectors this cannot take
    // The kind is taken from the expected sector, not the written one, so damage to the written
    // sector cannot choose which check it gets.
    const SectorKind kind = sector_kind(expected);
    // The check lets a wrong field be named. The comparison of all bytes after it still runs, and
    // for the other kinds it is the one test.
    if (kind == SectorKind::Mode1 || kind == SectorKind::Mode2Form1) {
        const SectorMode mode = kind == SectorKind::Mode1 ? SectorMode::Mode1 : SectorMode::Mode2;
        const SectorCheck check = check_sector(mine, sector, mode);
        if (!check.whole())
            return std::string("its ") + sector_fault_words(*check.first()) + " is wrong";
    }
    if (!std::equal(expected.begin(), expected.end(), mine.begin())) {
        return std::string("it is not the dump's postgap sector given its new address");
    }
    return std::nullopt;
}

// Proves one piece. m_at has already moved past the earlier pieces, so the written file is read at
// m_at alone, while the dump's place still needs done added to the span's start.
bool DiscProver::prove_gap(const DiscSpan& span, std::uint64_t done, std::size_t count) {
    const std::uint64_t first = span.from + done;
    const DumpFile& dump = m_source.dump.files[m_file->dump_file];
    if (!read(m_written, m_at, m_mine, count * kRawSectorBytes, m_file->name) ||
        !read(m_source.dump_files[m_file->dump_file], first * kRawSectorBytes, m_theirs,
              count * kRawSectorBytes, "the dump's " + quoted(dump.name))) {
        return false;
    }
    // The disc sector of the piece's first sector. Troubles are counted from the piece, so this,
    // not the span's own first sector, goes to sector_trouble.
    const std::uint32_t sector = span.disc_sector + static_cast<std::uint32_t>(done);
    // The caller's thread has read both buffers whole; the jobs only look at them, each at its own
    // run of sectors, and so need no buffers per worker.
    const auto trouble =
        run_on_sectors(m_pool, count, [&](std::size_t, std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n; ++i) {
            const auto why =
                gap_sector_fault(std::span(m_mine).subspan(i * kRawSectorBytes, kRawSectorBytes),
                                 std::span(m_theirs).subspan(i * kRawSectorBytes, kRawSectorBytes),
                                 sector + static_cast<std::uint32_t>(i));
            if (why) return std::optional<SectorTrouble>({i, *why});
        }
        return std::optional<SectorTrouble>();
    });
    if (trouble) return sector_trouble(*trouble, sector);
    m_at += count * kRawSectorBytes;
    return true;
}

bool DiscProver::prepare() {
    if (m_plan.data_mode != TrackMode::Mode2_2352) return true;
    // The subheaders are read from the dump again, not from the written disc. m_mine serves only
    // as room to read into.
    m_subheaders = read_subheaders(m_source, m_plan, m_mine);
    return m_subheaders.error.empty() || fail(m_subheaders.error);
}

bool DiscProver::prove_file(const std::string& folder, const EnglishFile& file) {
    m_file = &file;
    m_at = 0;
    // Lives to the end of the call, which keeps m_written good through all the spans.
    MappedFile written;
    const MappedFile::Opened opened =
        written.open_sized_mapping(path_in_folder(folder, file.name).c_str());
    if (opened.failed != MappedFile::Step::None) {
        return fail(file.name + " cannot be opened: " + error_words(opened.code));
    }
    m_written = written.file();
    // The spans read only the bytes the plan names, so extra bytes at the end of the file would go
    // unseen without this check.
    if (written.size() != file.bytes) {
        return fail(file.name + " is " + std::to_string(written.size()) +
                    " bytes; the writer meant " + std::to_string(file.bytes));
    }
    const DumpFile& dump = m_source.dump.files[file.dump_file];
    for (const DiscSpan& span : file.spans) {
        if (counts_bytes(span.kind)) {
            // English bytes come from the open English track and dump bytes from this file's own
            // dump file; the words handed on name the same source in a failure.
            const bool english = span.kind == SpanKind::EnglishBytes;
            if (!prove_bytes(span, english ? m_source.english : m_source.dump_files[file.dump_file],
                             english ? "the English track" : "the dump's " + quoted(dump.name))) {
                return false;
            }
            m_at += span.count;
        }
        if (span.kind == SpanKind::EnglishSectors && !prove_english(span)) return false;
        // The kind in the condition skips the loop for other spans. prove_gap holds a whole piece
        // in memory, so a long postgap is handed to it in parts.
        for (std::uint64_t done = 0; span.kind == SpanKind::Readdressed && done < span.count;) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSectors, span.count - done));
            if (!prove_gap(span, done, count)) return false;
            done += count;
        }
    }
    return true;
}

// Indexes the plan by positions in what was read, so the counts of files and tracks must already
// have been found equal, as prove_cue does. The sheet gives only the line numbers for the
// messages.
bool DiscProver::prove_tracks(const CueSheet& sheet, const DumpTracks& read) {
    for (std::size_t i = 0; i < read.files.size(); ++i) {
        if (read.files[i].name != m_plan.files[i].name) {
            return fail(m_plan.cue_name + " line " + std::to_string(sheet.files[i].line) +
                        ": FILE " + quoted(read.files[i].name) + "; the writer wrote " +
                        quoted(m_plan.files[i].name));
        }
    }
    for (std::size_t i = 0; i < read.tracks.size(); ++i) {
        const DumpTrack& got = read.tracks[i];
        const EnglishTrack& meant = m_plan.tracks[i];
        const std::string where = m_plan.cue_name + " line " +
                                  std::to_string(sheet.tracks[i].line) + ": track " +
                                  cue_number_text(got.number) + " ";
        if (got.number != meant.number || got.mode != meant.mode) {
            return fail(where + track_mode_text(got.mode) + "; the writer meant track " +
                        cue_number_text(meant.number) + " " + track_mode_text(meant.mode));
        }
        // Each row pairs the words around a number with the value read and the value meant. FILE
        // is counted from 1 in the words: file 0 where 1 was meant gives "is in FILE 1; the writer
        // meant 2".
        const struct {
            const char* before;
            const char* after;
            std::uint64_t got;
            std::uint64_t meant;
        } fields[] = {
            {"is in FILE ", "", got.file + 1, meant.file + 1},
            {"starts in its file at sector ", "", got.first_sector, meant.first_sector},
            {"holds ", " sectors", got.sector_count, meant.sector_count},
            {"starts on the disc at sector ", "", got.start, meant.start},
        };
        for (const auto& field : fields) {
            if (field.got != field.meant) {
                return fail(where + field.before + std::to_string(field.got) + field.after +
                            "; the writer meant " + std::to_string(field.meant));
            }
        }
    }
    return true;
}

// Equality of the whole text decides. Splitting into lines comes only after that has failed, to
// find which line to name.
bool DiscProver::prove_cue_text(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (load_whole_file(path.c_str(), kCueSheetLimit, bytes) != WholeFileStatus::Loaded) {
        return fail(m_plan.cue_name + " cannot be read");
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text == m_plan.cue_text) return true;
    const auto got = lines_of(text);
    const auto meant = lines_of(m_plan.cue_text);
    std::size_t i = 0;
    while (i < got.size() && i < meant.size() && got[i] == meant[i]) ++i;
    const std::string where = m_plan.cue_name + " line " + std::to_string(i + 1) + ": ";
    if (i < got.size() && i < meant.size()) {
        return fail(where + quoted(std::string(got[i])) + "; the writer wrote " +
                    quoted(std::string(meant[i])));
    }
    if (i < got.size()) return fail(where + "a line the writer did not write");
    if (i < meant.size())
        return fail(where + "missing; the writer wrote " + quoted(std::string(meant[i])));
    // Reached when the split lines are all alike though the texts are not, so the difference lies
    // in what lines_of takes off.
    return fail(m_plan.cue_name + ": its line ends are not the CR LF the writer wrote");
}

bool DiscProver::prove_cue(const std::string& folder) {
    const std::string path = path_in_folder(folder, m_plan.cue_name);
    // The sheet is first read for its tracks, so that a wrong one is told as a track or a FILE;
    // the text is compared last and catches what reads the same but is written differently.
    const CueParse parsed = read_cue_sheet(path);
    if (!parsed.sheet) return fail(m_plan.cue_name + ": " + parsed.error.message());
    const DumpReading read = read_dump_tracks(*parsed.sheet, path);
    if (!read.dump) return fail(m_plan.cue_name + ": " + read.error.message());
    // Must come before prove_tracks, which uses the positions read here as indexes into the plan.
    if (read.dump->files.size() != m_plan.files.size() ||
        read.dump->tracks.size() != m_plan.tracks.size()) {
        return fail(m_plan.cue_name + ": " + std::to_string(read.dump->files.size()) +
                    " files and " + std::to_string(read.dump->tracks.size()) +
                    " tracks; the writer wrote " + std::to_string(m_plan.files.size()) + " and " +
                    std::to_string(m_plan.tracks.size()));
    }
    return prove_tracks(*parsed.sheet, *read.dump) && prove_cue_text(path);
}

}  // namespace

// The plan is made again from source, so this must be the source the writer was given, with its
// files still open for reading.
DiscProof prove_english_disc(const EnglishDiscSource& source, const std::string& draft_folder) {
    const DiscPlanning planning = plan_english_disc(source);
    if (!planning.plan) return {false, planning.error};
    DiscProver prover(source, *planning.plan);
    if (!prover.prepare()) return {false, prover.failure()};
    for (const EnglishFile& file : planning.plan->files) {
        if (!prover.prove_file(draft_folder, file)) return {false, prover.failure()};
    }
    if (!prover.prove_cue(draft_folder)) return {false, prover.failure()};
    return {true, {}};
}

}  // namespace talv
