// A cue sheet as data: its files, tracks and indexes, checked as far as the text alone allows,
// and every line as it was, so a writer can give the sheet back with only FILE names and INDEX
// times changed. Lines that carry no sectors (REM, TITLE, FLAGS, ...) are kept verbatim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talv {

// A cue sheet is a page of text; anything longer is not one.
inline constexpr std::size_t kCueSheetLimit = 1024 * 1024;

// UTF-8's byte-order mark, which some editors put first.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class TrackMode { Audio, Mode1_2352, Mode2_2352, Mode1_2048 };

// The bytes each sector of a track of this mode takes in its file.
[[nodiscard]] std::uint32_t bytes_per_sector(TrackMode mode);

// The mode as a cue sheet writes it ("MODE1/2352").
[[nodiscard]] const char* track_mode_text(TrackMode mode);

[[nodiscard]] inline bool is_data(TrackMode mode) { return mode != TrackMode::Audio; }

// What is wrong with a sheet or a dump: the line it is on (0: the sheet as a whole) and plain
// words for it.
struct CueError {
    std::size_t line = 0;
    std::string what;
    // "line 7: what", or what alone for the sheet as a whole.
    [[nodiscard]] std::string message() const;
};

// What a sheet of more than kCueSheetLimit bytes is told.
[[nodiscard]] CueError oversized_cue_sheet(std::uint64_t bytes);

struct CueFile {
    std::string name;  // as written, without its quotes
    std::size_t line = 0;
};

struct CueIndex {
    std::uint32_t number = 0;
    std::uint32_t frames = 0;  // from the start of the track's FILE
    std::size_t line = 0;
};

struct CueTrack {
    std::uint32_t number = 0;
    TrackMode mode = TrackMode::Audio;
    std::size_t file = 0;  // into CueSheet::files
    std::size_t line = 0;
    std::vector<CueIndex> indexes;  // numbers increasing; INDEX 01 among them
    std::uint32_t pregap = 0;       // PREGAP: sectors before the track that no file holds
    std::uint32_t postgap = 0;      // POSTGAP: likewise after it

    // The track's first index (INDEX 00 when it has one) and its INDEX 01.
    [[nodiscard]] const CueIndex& first_index() const { return indexes.front(); }
    [[nodiscard]] const CueIndex& start_index() const;
};

// One line of the sheet, as the writer needs it: the FILE name or INDEX time in it (the part
// a rewrite replaces) and what the line belongs to.
struct CueLine {
    enum class Kind { File, Index, Other };
    Kind kind = Kind::Other;
    std::string text;          // without its line end
    std::size_t token_at = 0;  // the name (quotes included) or the time, within text
    std::size_t token_size = 0;
    std::size_t item = 0;  // the file (File) or the track (Index) it names
};

struct CueSheet {
    bool byte_order_mark = false;
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    std::vector<CueLine> lines;
    std::size_t data_track = 0;  // into tracks: the one data track
};

struct CueParse {
    std::optional<CueSheet> sheet;  // none when the text was refused
    CueError error;
};

// The sheet in text (LF or CR LF line ends, perhaps a UTF-8 byte-order mark first).
[[nodiscard]] CueParse parse_cue_sheet(std::string_view text);

}  // namespace talv
