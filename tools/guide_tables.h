// The figures of the translator's guide (docs/translating.md), read from the kit's own tables
// and constants, and their Markdown form. The guide holds that form verbatim between the
// markers below; a test compares the two, so the guide cannot drift from the code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talv::guide {

inline constexpr char kTablesBegin[] = "<!-- tables:begin -->";
inline constexpr char kTablesEnd[] = "<!-- tables:end -->";

// One dialogue script file: every level section that uses it must agree on both figures.
struct DialogueFile {
    std::string path;
    std::uint32_t messages;  // the script must hold exactly this many
    std::uint32_t space;     // bytes the messages may take
    int sections;            // level sections that show this script
};

// One per script file, in the order the level dialogue pass first meets them. Throws
// std::logic_error when two sections of one file disagree.
std::vector<DialogueFile> dialogue_files();

struct ScriptLimits {
    std::int32_t dialogue_line_warning;  // a longer dialogue line is only warned about
    std::int32_t dialogue_max_eol_delay;
    std::uint32_t weapon_strings;        // exactly this many per list file
    std::uint32_t weapon_text;           // bytes a description may have
    std::uint32_t weapon_record;         // bytes each record takes in the track
    std::uint32_t credits_lines;         // lines accepted
    std::uint32_t credits_line_entries;  // table entries: the lines plus the closing 0
    std::uint32_t credits_line_text;     // source bytes a line may have
    std::uint32_t credits_block;         // bytes of the credits block
    std::uint32_t intro_messages;        // all ten slide shows together
    std::uint32_t intro_data;            // message data bytes of all ten together
    std::int32_t slideshow_name;         // source bytes of a speaker's name
    std::int32_t slideshow_line_warning; // a longer slide-show line is only warned about
    std::int32_t slideshow_max_delay;
    std::uint32_t ipl_messages;          // "text/intro_s1.txt" is compiled again for the IPL area
    std::uint32_t ipl_data;
};

ScriptLimits script_limits();

// A picture or the IPL patch: the largest file accepted and the bytes of it that are used.
struct InputFile {
    std::string path;
    std::uint32_t largest;
    std::uint32_t used;  // equal to largest when the whole file is used
    std::string placed;  // where the bytes go, in the translator's words
};

std::vector<InputFile> input_files();

// One video of the game and the MIX files that rebuild it.
struct Video {
    int number;              // 1 to 16, as in the file names
    std::string mix_file;    // whole pictures: -m0 and -m2
    std::string subs_file;   // subtitle rows only: -m1 (default) and -m2
    std::uint32_t frames;    // every MIX file of this video must hold exactly this many
    bool new_area;           // placed in the area the remix adds to the track
};

std::vector<Video> videos();

// What a merge mode reads: byte 37 of each file it opens (picture rows per frame) must lie in
// [rows_needed, max_rows].
struct MixModeFile {
    std::string option;
    bool is_default;
    std::string file;
    int rows_needed;
    int max_rows;
};

std::vector<MixModeFile> mix_mode_files();

struct TrackFigures {
    std::uint32_t original_size;  // the 2048-byte-sector data track, exactly
    std::uint64_t hackable_size;  // what talv-mix grows the hackable track to
    std::uint32_t new_area_sectors;
    std::uint32_t sector_size;
};

TrackFigures track_figures();

// An exit code of the programs, as Windows reports it and as a Linux shell shows it ($?).
struct ExitCode {
    std::int32_t code;
    int shell_code;  // code modulo 256
    std::string meaning;
};

std::vector<ExitCode> exit_codes();

// The Markdown the guide holds between kTablesBegin and kTablesEnd (markers excluded), with
// LF line ends.
std::string guide_tables_markdown();

}  // namespace talv::guide
