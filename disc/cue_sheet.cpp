/*
 * Turns the text of a cue sheet into a CueSheet, or into the first error met. parse_cue_sheet cuts
 * the text into lines and feeds them in order to one Parser, which picks a handler by keyword and
 * checks each line against what earlier lines left open. A track or file is judged complete only
 * when the next one begins or the text ends, so finish() must follow the last line. take() comes
 * after finish(), which also sets data_track. After an error the sheet is half built and is
 * dropped.
 */
#include "cue_sheet.h"

#include <array>
#include <cstdio>
#include <utility>

#include "common/ascii.h"
#include "cue_words.h"
#include "disc_time.h"

namespace talv {

namespace {

constexpr std::uint32_t kLastTrackNumber = 99;
constexpr std::uint32_t kLastIndexNumber = 99;
// How much of a refused line a message quotes.
constexpr std::size_t kQuotedLineLimit = 80;

// One table serves both ways: on_track looks a mode up by its text, bytes_per_sector and
// track_mode_text look up text and size by mode. A new TrackMode needs a row here.
struct ModeName {
    TrackMode mode;
    const char* text;
    std::uint32_t bytes;
};

// clang-format off
constexpr std::array<ModeName, 4> aModeNames = {{
    {TrackMode::Audio,      "AUDIO",      2352},
    {TrackMode::Mode1_2352, "MODE1/2352", 2352},
    {TrackMode::Mode2_2352, "MODE2/2352", 2352},
    {TrackMode::Mode1_2048, "MODE1/2048", 2048},
}};
// clang-format on

// Commands that carry no sectors: kept as they are.
constexpr std::array<std::string_view, 8> aKeptCommands = {
    "REM", "CATALOG", "TITLE", "PERFORMER", "SONGWRITER", "FLAGS", "ISRC", "CDTEXTFILE",
};

// Sound files a player must turn into BIN first.
constexpr std::array<std::string_view, 3> aSoundFileTypes = {"WAVE", "MP3", "AIFF"};

const ModeName& mode_name(TrackMode mode) {
    for (const ModeName& name : aModeNames) {
        if (name.mode == mode) return name;
    }
    // Each TrackMode has a row, so this is reached only by a value outside the enum; it gives the
    // function a reference to return.
    return aModeNames[0];
}

// The word of words that word is, but for letter case; empty when none.
template <std::size_t N>
std::string_view one_of(std::string_view word, const std::array<std::string_view, N>& words) {
    for (const std::string_view candidate : words) {
        // Returns the table's spelling, not the sheet's, so a type written "wave" is reported as
        // WAVE.
        if (same_word(word, candidate)) return candidate;
    }
    return {};
}

std::string quoted_line(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.size() <= kQuotedLineLimit) return std::string(line);
    // The limit counts bytes after trimming: a line of 80 is quoted whole, one of 81 becomes its
    // first 80 and three dots.
    return std::string(line.substr(0, kQuotedLineLimit)) + "...";
}

// A byte no text file holds (tabs aside); the line end was taken off before.
std::optional<unsigned char> control_byte(std::string_view line) {
    for (const char c : line) {
        // Where char is signed, the bytes of a UTF-8 name from 0x80 up are negative and would pass
        // for control bytes without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return byte;
    }
    return std::nullopt;
}

// Reads the sheet line by line into a CueSheet, stopping at the first thing wrong.
class Parser {
public:
    std::optional<CueError> line(std::size_t number, std::string_view text);
    std::optional<CueError> finish();
    CueSheet take() { return std::move(m_sheet); }

private:
    using Words = std::vector<CueWord>;
    std::optional<CueError> command(const Words& words, std::string_view text);
    std::optional<CueError> on_file(const Words& words, std::string_view text);
    std::optional<CueError> on_track(const Words& words, std::string_view text);
    std::optional<CueError> on_index(const Words& words, std::string_view text);
    std::optional<CueError> on_gap(const Words& words, std::string_view text, bool before);
    std::optional<CueError> check_mode(TrackMode mode, std::uint32_t number);
    std::optional<CueError> end_track();
    std::optional<CueError> end_file();
    // For faults of the line being read. end_track and end_file build their errors by hand
    // instead, because the line to blame is an earlier one.
    CueError at_line(std::string what) const { return {m_line, std::move(what)}; }
    // Points into the tracks vector, so it holds only until the next track is added. Null before
    // the first TRACK, and again between a new FILE and its first TRACK, which is how an INDEX
    // there is refused.
    CueTrack* current_track() { return m_track_open ? &m_sheet.tracks.back() : nullptr; }
    // Notes what the line just read holds for a rewrite.
    void mark_line(CueLine::Kind kind, std::size_t at, std::size_t size, std::size_t item);

    CueSheet m_sheet;
    std::size_t m_line = 0;
    // Set by on_track, cleared by end_track; while true, tracks.back() is the track that INDEX and
    // gap lines belong to.
    bool m_track_open = false;
    bool m_file_open = false;
    // Tells whether tracks.back() lies in the current file, and whether the file is still empty
    // when it ends.
    std::size_t m_tracks_in_file = 0;
    std::optional<std::uint32_t> m_last_time;  // the latest INDEX time in the current file
    // Index into m_sheet.tracks; unset until a data track is met, which a plain 0 could not show.
    std::optional<std::size_t> m_data_track;
    bool m_pregap_seen = false;  // of the current track
    bool m_postgap_seen = false;
};

void Parser::mark_line(CueLine::Kind kind, std::size_t at, std::size_t size, std::size_t item) {
    // line() has already added the current line as Other, so back() is that line. The handlers
    // call this only once their checks have passed.
    CueLine& line = m_sheet.lines.back();
    line.kind = kind;
    line.token_at = at;
    line.token_size = size;
    line.item = item;
}

std::optional<CueError> Parser::line(std::size_t number, std::string_view text) {
    m_line = number;
    if (const auto byte = control_byte(text)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(*byte));
        return at_line(std::string("a control byte (") + hex +
                       "): this is a binary file, not a cue sheet");
    }
    // Stored before the line is understood, so blank and kept lines get an entry too and lines[i]
    // stays line i + 1 of the text. A writer counts on that for its own error lines.
    m_sheet.lines.push_back({CueLine::Kind::Other, std::string(text), 0, 0, 0});
    // What follows a kept command is its own business: a comment may hold a lone quote.
    if (!one_of(cue_keyword(text), aKeptCommands).empty()) return std::nullopt;
    const auto words = split_cue_words(text);
    if (!words) return at_line("a quote opens a name and none closes it: " + quoted_line(text));
    if (words->empty()) return std::nullopt;
    return command(*words, text);
}

std::optional<CueError> Parser::command(const Words& words, std::string_view text) {
    // A quoted first word gives an empty keyword, so "FILE" in quotes is refused as no command.
    // words[0] exists because line() returns early on a blank line.
    const std::string_view keyword = words[0].quoted ? std::string_view() : words[0].text;
    if (same_word(keyword, "FILE")) return on_file(words, text);
    if (same_word(keyword, "TRACK")) return on_track(words, text);
    if (same_word(keyword, "INDEX")) return on_index(words, text);
    if (same_word(keyword, "PREGAP")) return on_gap(words, text, true);
    if (same_word(keyword, "POSTGAP")) return on_gap(words, text, false);
    return at_line("not a cue-sheet command: " + quoted_line(text));
}

std::optional<CueError> Parser::on_file(const Words& words, std::string_view text) {
    // A quoted name is one word, so exactly three words are right. An unquoted name with spaces
    // makes more, and these are allowed.
    if (words.size() < 3 || (words[1].quoted && words.size() > 3)) {
        return at_line("FILE takes a name and a type: " + quoted_line(text));
    }
    // Closes the previous file while files.back() and tracks.back() still mean it, so this must
    // come before the new file is added.
    if (auto error = end_file()) return error;
    const CueWord& type = words.back();
    // An unquoted name runs up to the type, spaces and all.
    const std::size_t name_at = words[1].at;
    // Measured from the name's start to the end of the word before the type. In FILE my disc.bin
    // BINARY the name starts at 5 and its last word at 8 with 8 bytes, so the size is 8 + 8 - 5 =
    // 11, "my disc.bin".
    const std::size_t name_size =
        words[words.size() - 2].at + words[words.size() - 2].size - name_at;
    const std::string name(words[1].quoted ? words[1].text : text.substr(name_at, name_size));
    // Only a pair of quotes with nothing between them gets here; an unquoted word has at least one
    // byte.
    if (name.empty()) return at_line("FILE names no file: " + quoted_line(text));
    if (const std::string_view sound = one_of(type.text, aSoundFileTypes); !sound.empty()) {
        return at_line("\"" + name + "\" is a sound file (" + std::string(sound) +
                       "): the kit reads only BINARY files; convert them to BIN");
    }
    if (!same_word(type.text, "BINARY")) {
        return at_line("FILE type " + std::string(type.text) + ": the kit reads only BINARY files");
    }
    m_sheet.files.push_back({name, m_line});
    // For a quoted name the marked part takes in both quotes, so a rewrite replaces them with the
    // name.
    mark_line(CueLine::Kind::File, name_at, words[1].quoted ? words[1].size : name_size,
              m_sheet.files.size() - 1);
    m_file_open = true;
    m_tracks_in_file = 0;
    // Index times count from the start of each file, so the order check begins afresh.
    m_last_time.reset();
    return std::nullopt;
}

std::optional<CueError> Parser::on_track(const Words& words, std::string_view text) {
    if (words.size() != 3) return at_line("TRACK takes a number and a mode: " + quoted_line(text));
    if (!m_file_open) return at_line("TRACK before any FILE");
    const auto number = cue_number(words[1].text, kLastTrackNumber);
    // cue_number accepts 0, which is fine for an INDEX but not for a TRACK.
    if (!number || *number == 0) {
        return at_line("track number \"" + std::string(words[1].text) +
                       "\" is not one from 01 to 99");
    }
    const ModeName* mode = nullptr;
    for (const ModeName& name : aModeNames) {
        if (same_word(words[2].text, name.text)) mode = &name;
    }
    if (mode == nullptr) {
        return at_line("track mode \"" + std::string(words[2].text) +
                       "\" is not one the kit reads (AUDIO, MODE1/2352, MODE2/2352 or MODE1/2048)");
    }
    // Must run before the new track is added: it judges tracks.back(), and the two checks after it
    // compare with that same track.
    if (auto error = end_track()) return error;
    // Numbers run through the whole sheet, across files, and may skip: 03 after 01 passes, a
    // second 02 does not.
    if (!m_sheet.tracks.empty() && m_sheet.tracks.back().number >= *number) {
        return at_line("track " + cue_number_text(*number) + " after track " +
                       cue_number_text(m_sheet.tracks.back().number) +
                       ": track numbers must increase");
    }
    if (auto error = check_mode(mode->mode, *number)) return error;
    CueTrack track;
    track.number = *number;
    track.mode = mode->mode;
    // m_file_open was checked above, so files is not empty and the subtraction cannot wrap.
    track.file = m_sheet.files.size() - 1;
    track.line = m_line;
    m_sheet.tracks.push_back(std::move(track));
    m_track_open = true;
    m_pregap_seen = false;
    m_postgap_seen = false;
    ++m_tracks_in_file;
    return std::nullopt;
}

// One data track a disc, and a file's sectors all of one size.
std::optional<CueError> Parser::check_mode(TrackMode mode, std::uint32_t number) {
    // Comparing with the last track is enough, since each track before it in this file passed the
    // same test. At the first track of a file tracks.back() belongs to another file, or does not
    // exist, hence the count.
    if (m_tracks_in_file != 0 &&
        bytes_per_sector(m_sheet.tracks.back().mode) != bytes_per_sector(mode)) {
        return at_line("a MODE1/2048 track shares its FILE with tracks of 2352-byte sectors");
    }
    if (!is_data(mode)) return std::nullopt;
    if (m_data_track) {
        return at_line("track " + cue_number_text(number) + " is a second data track (track " +
                       cue_number_text(m_sheet.tracks[*m_data_track].number) +
                       " is one): the kit reads a dump with one data track");
    }
    // This is the place the new track is about to take: on_track adds it right after this call,
    // with no step between that can fail.
    m_data_track = m_sheet.tracks.size();
    return std::nullopt;
}

std::optional<CueError> Parser::on_index(const Words& words, std::string_view text) {
    if (words.size() != 3) return at_line("INDEX takes a number and a time: " + quoted_line(text));
    CueTrack* track = current_track();
    if (track == nullptr) return at_line("INDEX before any TRACK");
    const auto number = cue_number(words[1].text, kLastIndexNumber);
    if (!number) {
        return at_line("index number \"" + std::string(words[1].text) +
                       "\" is not one from 00 to 99");
    }
    const auto frames = parse_cue_time(words[2].text);
    if (!frames) return at_line("\"" + std::string(words[2].text) + "\" is not a time mm:ss:ff");
    if (m_postgap_seen) return at_line("INDEX after its track's POSTGAP");
    // Numbers may skip but not repeat or fall. A track without INDEX 01 is not noticed here but
    // when end_track closes it.
    if (!track->indexes.empty() && track->indexes.back().number >= *number) {
        return at_line("INDEX " + cue_number_text(*number) + " after INDEX " +
                       cue_number_text(track->indexes.back().number) +
                       ": index numbers must increase within a track");
    }
    // Readers differ on sectors ahead of a file's first index (some drop them, some count
    // them), so a layout with any is not guessed at.
    if (!m_last_time && *frames != 0) {
        return at_line("the first INDEX of \"" + m_sheet.files.back().name + "\" is at " +
                       cue_time_text(*frames) +
                       ", not at its start: the sectors before it would belong to no track");
    }
    // The last time carries over from one track to the next: with an INDEX at frame 300 in track
    // 1, the first of track 2 in the same file must be at 301 or later.
    if (m_last_time && *m_last_time >= *frames) {
        return at_line("INDEX " + cue_number_text(*number) + " at " + cue_time_text(*frames) +
                       " is not after " + cue_time_text(*m_last_time) +
                       ": times must increase within a file");
    }
    track->indexes.push_back({*number, *frames, m_line});
    m_last_time = *frames;
    // Marks the time alone, and ties the line to its track so that a writer can tell which times
    // move.
    mark_line(CueLine::Kind::Index, words[2].at, words[2].size, m_sheet.tracks.size() - 1);
    return std::nullopt;
}

// PREGAP comes between TRACK and its first INDEX, POSTGAP after its INDEX lines; each once.
std::optional<CueError> Parser::on_gap(const Words& words, std::string_view text, bool before) {
    const std::string keyword = before ? "PREGAP" : "POSTGAP";
    if (words.size() != 2) return at_line(keyword + " takes a time: " + quoted_line(text));
    CueTrack* track = current_track();
    if (track == nullptr) return at_line(keyword + " before any TRACK");
    const auto frames = parse_cue_time(words[1].text);
    if (!frames) return at_line("\"" + std::string(words[1].text) + "\" is not a time mm:ss:ff");
    // Flags of their own, because a gap of zero frames leaves the field at 0, just as no gap line
    // does.
    bool& seen = before ? m_pregap_seen : m_postgap_seen;
    if (seen) {
        return at_line("a second " + keyword + " for track " + cue_number_text(track->number));
    }
    if (before && !track->indexes.empty()) return at_line("PREGAP after its track's INDEX lines");
    if (!before && track->indexes.empty()) return at_line("POSTGAP before its track's INDEX lines");
    // For a POSTGAP this also closes the track to further INDEX lines; see on_index.
    seen = true;
    (before ? track->pregap : track->postgap) = *frames;
    return std::nullopt;
}

std::optional<CueError> Parser::end_track() {
    if (!m_track_open) return std::nullopt;
    // Cleared before the check, so a second call, as when TRACK follows FILE, finds nothing open
    // and returns at once.
    m_track_open = false;
    const CueTrack& track = m_sheet.tracks.back();
    for (const CueIndex& index : track.indexes) {
        if (index.number == 1) return std::nullopt;
    }
    // Reached by a track with no INDEX at all as well as by one holding only others, such as 00.
    // The error names the TRACK line, not the line that closed it.
    return CueError{track.line, "track " + cue_number_text(track.number) + " has no INDEX 01"};
}

std::optional<CueError> Parser::end_file() {
    if (auto error = end_track()) return error;
    // No file is open at the first FILE line, nor in finish() when the sheet had none. The flag
    // and the count are left alone here; on_file sets both for the next file.
    if (!m_file_open || m_tracks_in_file != 0) return std::nullopt;
    const CueFile& file = m_sheet.files.back();
    return CueError{file.line, "FILE \"" + file.name + "\" holds no TRACK"};
}

std::optional<CueError> Parser::finish() {
    // First, so that a FILE without tracks is reported with its own line rather than by the
    // general message below.
    if (auto error = end_file()) return error;
    if (m_sheet.tracks.empty()) return CueError{0, "the cue sheet names no TRACK"};
    if (!m_data_track) {
        return CueError{0,
                        "the cue sheet has no data track (MODE1/2352, MODE2/2352 or MODE1/2048)"};
    }
    // Set only here: until finish() succeeds, data_track holds its default 0, which would look
    // like the first track.
    m_sheet.data_track = *m_data_track;
    return std::nullopt;
}

}  // namespace

std::uint32_t bytes_per_sector(TrackMode mode) { return mode_name(mode).bytes; }

const char* track_mode_text(TrackMode mode) { return mode_name(mode).text; }

std::string CueError::message() const {
    if (line == 0) return what;
    return "line " + std::to_string(line) + ": " + what;
}

CueError oversized_cue_sheet(std::uint64_t bytes) {
    return {0, "the cue sheet is " + std::to_string(bytes) +
                   " bytes: over 1 MB, which no cue sheet is"};
}

// INDEX 01 need not come first, since an INDEX 00 may stand before it, so it is found by number.
// The track must hold at least one index.
const CueIndex& CueTrack::start_index() const {
    for (const CueIndex& index : indexes) {
        if (index.number == 1) return index;
    }
    return indexes.front();  // a parsed track always has its INDEX 01
}

CueParse parse_cue_sheet(std::string_view text) {
    CueParse result;
    // Checked here too, for text that did not come through read_cue_sheet. A text of exactly
    // kCueSheetLimit bytes passes, and a byte-order mark counts toward the size.
    if (text.size() > kCueSheetLimit) {
        result.error = oversized_cue_sheet(text.size());
        return result;
    }
    Parser parser;
    // Taken off so that it does not stick to the first keyword, and remembered in the result.
    const bool mark = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (mark) text.remove_prefix(kByteOrderMark.size());
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no line feed left, end is npos: the line is all that remains and the text is used
        // up. A line feed at the very end adds no empty line, while blank lines in between are
        // counted.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Takes off one carriage return only; another one left in the line is refused as a control
        // byte.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Counts from 1, since 0 in a CueError means the sheet as a whole.
        if (auto error = parser.line(++number, line)) {
            result.error = std::move(*error);
            return result;
        }
    }
    if (auto error = parser.finish()) {
        result.error = std::move(*error);
        return result;
    }
    result.sheet = parser.take();
    result.sheet->byte_order_mark = mark;
    return result;
}

}  // namespace talv
