/*
 * Gathers the limits, file lists and sizes defined across the patch and mix code into plain
 * structs, then prints them as Markdown tables. Each public getter reads constants or location
 * tables and returns fresh values, so nothing is cached and the order of calls does not matter.
 * The table functions in the unnamed namespace call the getters and build text through the small
 * row, header, code and num helpers. guide_tables_markdown joins the seven tables in a fixed
 * order. A disagreement between level sections surfaces as an exception from dialogue_files, which
 * passes through the Markdown path uncaught.
 */
#include "tools/guide_tables.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

#include "common/track_units.h"
#include "common/win_error.h"
#include "mix/driver/track_setup.h"
#include "mix/driver/video_table.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/video_formats.h"
#include "patch/hooks/graphics.h"
#include "patch/hooks/ipl_pass.h"
#include "patch/hooks/name_pictures.h"
#include "patch/text/credits.h"
#include "patch/text/dialogue_script.h"
#include "patch/text/level_dialogue.h"
#include "patch/text/slideshow.h"
#include "patch/text/weapon_strings.h"

namespace talv::guide {

// Walks the level rows until one whose section is 0, which is the end mark and is not read
// further. Rows are grouped by script path with a linear search over the files found so far, so
// the result keeps first-met order. Three rows naming one script give a single entry with sections
// equal to 3.
std::vector<DialogueFile> dialogue_files() {
    std::vector<DialogueFile> files;
    for (const ScriptLocation* row = aLevelScriptLocations; row->section != 0; ++row) {
        // Looked up anew for each row: it points into the vector, and a later push_back may move
        // the elements and leave an old pointer dangling.
        DialogueFile* file = nullptr;
        for (DialogueFile& known : files) {
            if (known.path == row->script_file) file = &known;
        }
        if (file == nullptr) {
            // The section count starts at 0 because the increment below runs for new and known
            // files alike. The pointer is taken after the push, when the element is at its final
            // place for this row.
            files.push_back({row->script_file, row->message_count, row->space, 0});
            file = &files.back();
        } else if (file->messages != row->message_count || file->space != row->space) {
            // One script compiles into every section that uses it, so they must agree.
            throw std::logic_error(std::string("level sections disagree about ") + row->script_file);
        }
        ++file->sections;
    }
    return files;
}

// Copies the compile-time limits into one struct. The designated initializers must stay in the
// order ScriptLimits declares its fields, or the code does not compile.
ScriptLimits script_limits() {
    return {
        .dialogue_line_warning = kDialogueLineWarnLength,
        .dialogue_max_eol_delay = kDialogueMaxEolDelay,
        .weapon_strings = static_cast<std::uint32_t>(kWeaponRecords),
        .weapon_text = static_cast<std::uint32_t>(kWeaponTextSize),
        .weapon_record = static_cast<std::uint32_t>(kWeaponRecordSize),
        .credits_lines = static_cast<std::uint32_t>(kCreditsLineEntries - 1),
        .credits_line_entries = static_cast<std::uint32_t>(kCreditsLineEntries),
        .credits_line_text = static_cast<std::uint32_t>(kCreditsMaxLineLength),
        .credits_block = static_cast<std::uint32_t>(kCreditsBlockSize),
        .intro_messages = static_cast<std::uint32_t>(kIntroSlideShowMessages),
        .intro_data = static_cast<std::uint32_t>(kIntroSlideShowSize - kIntroSlideShowDataAt),
        .slideshow_name = kSlideShowMaxNameLength,
        .slideshow_line_warning = kSlideShowLineWarnLength,
        .slideshow_max_delay = kSlideShowMaxDelay,
        .ipl_messages = static_cast<std::uint32_t>(kIplSlideShowMessages),
        .ipl_data = static_cast<std::uint32_t>(kIplSlideShowSize - kIplSlideShowDataAt),
    };
}

// Lists the fixed pictures, the name pictures and the IPL patch with their size limits. The name
// pictures share two entries, shown as a span from the first to the last row of their table, so
// that table needs at least one row and its order decides which names appear.
std::vector<InputFile> input_files() {
    const KelmorvinNameLocation& first = aKelmorvinNameLocations[0];
    const KelmorvinNameLocation& last = aKelmorvinNameLocations[kKelmorvinNameRows - 1];
    const auto u32 = [](std::size_t value) { return static_cast<std::uint32_t>(value); };
    // Row numbers count from 0, so the last one is the row count minus 1: 10 rows would print as
    // "0 .. 9".
    const std::string rows = "0 .. " + std::to_string(kKelmorvinNameRows - 1);
    return {
        {kTitleScreenPath, u32(kTitleScreenCapacity), u32(kTitleScreenCapacity),
         "the title screen, in the front end"},
        {kZoneSubtitlesPath, u32(kZoneSubtitlesCapacity), u32(kZoneSubtitlesCapacity),
         "the zone subtitle characters; the kit writes their palette and map in front"},
        {std::string(first.palette_file) + "` .. `" + last.palette_file, u32(kNamePaletteCapacity),
         u32(kNamePaletteUsed), "the palette of name picture " + rows},
        {std::string(first.char_file) + "` .. `" + last.char_file, u32(kNameCharsCapacity),
         u32(std::size(aNameCharsAt) * kNameCharsPiece), "the characters of name picture " + rows},
        {kIplPatchPath, u32(kIplPatchCapacity), u32(kIplPatchCapacity),
         "the new game routines, from RAM 0xB200 of the IPL area"},
    };
}

// Video numbers are the table index plus 1, so reordering the location table renumbers the videos.
// Any nonzero new_area value counts as the new area.
std::vector<Video> videos() {
    std::vector<Video> rows;
    for (int row = 0; row < kVideoCount; ++row) {
        const VideoRecord& video = aVideoLocations[row];
        rows.push_back({row + 1, video.mix_file, video.subs_mix_file, video.frames,
                        video.new_area != 0});
    }
    return rows;
}

// One entry per mode and file rather than per mode: -m2 reads two files with different minimum
// rows, so it appears twice. The upper bound is the same for all of them.
std::vector<MixModeFile> mix_mode_files() {
    return {
        {"-m1", true, "subsNN.mix", kSubsOnlyRowsNeeded, kMaxChunksPerFrame},
        {"-m0", false, "talvNN.mix", kMixOnlyRowsNeeded, kMaxChunksPerFrame},
        {"-m2", false, "talvNN.mix", kSecondMixFirstRowsNeeded, kMaxChunksPerFrame},
        {"-m2", false, "subsNN.mix", kSecondMixSubsRowsNeeded, kMaxChunksPerFrame},
    };
}

// The braces fill TrackFigures by position, so their order must follow the struct. The sector
// count is an integer division, which would drop a partial sector at the end of the area.
TrackFigures track_figures() {
    // The new video area begins where the original's data ends.
    return {kNewVideoAreaStart, kRemixedTrackSize,
            (kNewVideoAreaEnd - kNewVideoAreaStart) / kSectorSize, kSectorSize};
}

// Pairs each code with its meaning in a static table, then works out the value a Linux shell would
// show for it.
std::vector<ExitCode> exit_codes() {
    struct Meaning {
        std::int32_t code;
        const char* text;
    };
    // clang-format off
    static constexpr Meaning aMeanings[] = {
        {0,                                            "success"},
        {-1,                                           "an unknown option, help shown by `talv-patch` or `talv-mix`, or a check or compile failed: the message above it says which"},
        {kErrorFileNotFound,                           "a file is missing (a track, a MIX file)"},
        {kErrorPathNotFound,                           "a folder is missing: run the program in the working folder, beside `english-cd`"},
        {kErrorAccessDenied,                           "access denied: a read-only file, a folder where a file belongs, or a track shorter than a window"},
        {kErrorNotEnoughMemory,                        "not enough memory"},
        {kErrorSharingViolation,                       "a track or input is in use by another program (close it, or wait for the other tool)"},
        {kErrorInvalidParameter,                       "a track is shorter than a window: an unfinished copy of the original"},
        {kErrorDiskFull,                               "the disk is full"},
        {static_cast<std::int32_t>(kErrorFileInvalid), "an empty track, such as a hackable copy that was created but never filled"},
    };
    // clang-format on
    std::vector<ExitCode> codes;
    for (const Meaning& meaning : aMeanings) {
        // A shell keeps only the low 8 bits. Going through unsigned makes negative codes come out
        // right: -1 becomes 4294967295, and modulo 256 that is 255, whereas a signed remainder
        // would give -1. A code of 300 would show as 44.
        codes.push_back({meaning.code, static_cast<int>(static_cast<std::uint32_t>(meaning.code) % 256),
                         meaning.text});
    }
    return codes;
}

namespace {

// Formats in two passes: the first call writes nothing and returns the length, the second fills a
// string of that size. An error or an empty result gives an empty string. The values go through C
// varargs, so each must match its conversion in type and width, and a std::string cannot be
// passed.
std::string format(const char* pattern, auto... values) {
    const int length = std::snprintf(nullptr, 0, pattern, values...);
    if (length <= 0) return {};
    // One extra byte for the terminator snprintf writes, cut off again by the resize. "1 to %d"
    // with 99 needs 7 characters and a buffer of 8.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, values...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Two cells a and b become "| a | b |" and a line end. Cells are not escaped, so a bare pipe
// inside one would split it into two columns.
std::string row(std::initializer_list<std::string> cells) {
    std::string line = "|";
    for (const std::string& cell : cells) line += " " + cell + " |";
    return line + "\n";
}

// The rule line gets one "---|" per cell, giving "|---|---|" for two. Rows that follow must pass
// the same number of cells in the same order.
std::string header(std::initializer_list<std::string> cells) {
    std::string rule = "|";
    for (std::size_t k = 0; k < cells.size(); ++k) rule += "---|";
    return row(cells) + rule + "\n";
}

std::string code(const std::string& text) { return "`" + text + "`"; }

// Takes any unsigned figure by widening it to 64 bits. A negative value would wrap to a huge
// number, so signed codes are printed with format and %d instead.
std::string num(std::uint64_t value) { return format("%" PRIu64, value); }

std::string dialogue_table() {
    std::string text = "#### Dialogue scripts: messages and space\n\n";
    text += header({"Script", "Messages (exactly)", "Bytes for the messages", "Level sections"});
    for (const DialogueFile& file : dialogue_files()) {
        text += row({code(file.path), num(file.messages), num(file.space), num(file.sections)});
    }
    return text;
}

// Only the figures come from script_limits. The lower bounds "1 to", the words "all ten" and the
// error or warning column are fixed text, so a change in how a limit is enforced must be carried
// over here by hand.
std::string limits_table() {
    const ScriptLimits l = script_limits();
    std::string text = "#### Script limits\n\n";
    text += header({"Script", "Limit", "Value", "Past it"});
    text += row({"dialogue", "text of one line", num(l.dialogue_line_warning) + " bytes", "a warning only"});
    text += row({"dialogue", "EOL delay after a line", format("1 to %d", l.dialogue_max_eol_delay), "error"});
    text += row({"weapon lists", "descriptions in each file", "exactly " + num(l.weapon_strings), "error"});
    text += row({"weapon lists", "one description", num(l.weapon_text) + " bytes (a record takes " +
                 num(l.weapon_record) + ")", "error"});
    text += row({"credits", "lines (empty lines count)", num(l.credits_lines) + " (the table has " +
                 num(l.credits_line_entries) + " entries, the last is the end mark)", "error"});
    text += row({"credits", "one line, kern escapes counted as 2", num(l.credits_line_text) + " bytes", "error"});
    text += row({"credits", "whole block: 2 + each non-empty line + 1", num(l.credits_block) + " bytes", "error"});
    text += row({"slide shows", "messages, all ten scripts together", num(l.intro_messages), "error"});
    text += row({"slide shows", "message data, all ten together", num(l.intro_data) + " bytes", "error"});
    text += row({"slide shows", "speaker's name", num(l.slideshow_name) + " bytes (the message says 24)", "error"});
    text += row({"slide shows", "text of one line", num(l.slideshow_line_warning) + " bytes", "a warning only"});
    text += row({"slide shows", "pre-message delay, EOL delay", format("1 to %d", l.slideshow_max_delay), "error"});
    text += row({code(kIplScript), "messages (it is also built alone for the IPL area)",
                 num(l.ipl_messages), "error"});
    text += row({code(kIplScript), "message data in the IPL area", num(l.ipl_data) + " bytes", "error"});
    return text;
}

std::string input_files_table() {
    std::string text = "#### Pictures and the IPL patch\n\n";
    text += header({"File", "Largest accepted", "Bytes used", "What it is"});
    for (const InputFile& file : input_files()) {
        // Equal figures mean the whole file counts. Otherwise the reader is told that only the
        // leading part is used.
        const std::string used = file.used == file.largest ? "all" : "the first " + num(file.used);
        text += row({code(file.path), num(file.largest) + " bytes", used, file.placed});
    }
    return text;
}

std::string videos_table() {
    std::string text = "#### Videos and their MIX files\n\n";
    text += header({"Video", "Whole pictures (-m0, -m2)", "Subtitle rows (-m1, -m2)",
                    "Frames (exactly)", "Placed in"});
    for (const Video& video : videos()) {
        text += row({num(static_cast<std::uint64_t>(video.number)), code(video.mix_file),
                     code(video.subs_file), num(video.frames),
                     video.new_area ? "the new video area" : "the old video area"});
    }
    return text;
}

std::string mix_modes_table() {
    std::string text = "#### Picture rows per frame (MIX byte 37) by mode\n\n";
    text += header({"Mode", "File read", "Rows per frame"});
    for (const MixModeFile& file : mix_mode_files()) {
        text += row({code(file.option) + (file.is_default ? " (default)" : ""), code(file.file),
                     format("%d to %d", file.rows_needed, file.max_rows)});
    }
    return text;
}

std::string tracks_table() {
    const TrackFigures t = track_figures();
    std::string text = "#### Track sizes\n\n";
    text += header({"Track", "Size"});
    // The size is shown in decimal and as hex padded to eight digits: 2048 would read "2048 bytes
    // (0x00000800)". The 32-bit macros fit original_size, while hackable_size below is 64-bit and
    // needs the other pair.
    text += row({"the original data track, " + num(t.sector_size) + "-byte sectors",
                 format("%" PRIu32 " bytes (0x%08" PRIX32 ")", t.original_size, t.original_size)});
    text += row({"the hackable track after `talv-mix`",
                 format("%" PRIu64 " bytes (0x%08" PRIX64 ")", t.hackable_size, t.hackable_size)});
    text += row({"the new video area at its end", num(t.new_area_sectors) + " sectors"});
    return text;
}

std::string exit_codes_table() {
    std::string text = "#### Exit codes\n\n";
    text += header({"Code (Windows)", "Linux shows", "Meaning"});
    for (const ExitCode& exit : exit_codes()) {
        text += row({format("%d", exit.code), format("%d", exit.shell_code), exit.meaning});
    }
    return text;
}

}  // namespace

// All seven tables are built before the loop starts, and their order here is their order in the
// guide. The guide holds this text verbatim, so any change in wording, order or blank lines has to
// be made there too.
std::string guide_tables_markdown() {
    std::string text;
    for (const std::string& table : {dialogue_table(), limits_table(), input_files_table(),
                                     videos_table(), mix_modes_table(), tracks_table(),
                                     exit_codes_table()}) {
        // Each table already ends with a line end, so the one put in front leaves a blank line
        // between tables, which keeps a heading apart from the table before it.
        text += "\n" + table;
    }
    return text + "\n";
}

}  // namespace talv::guide
