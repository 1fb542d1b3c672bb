#include "cue_writer.h"

#include <utility>

#include "cue_words.h"
#include "disc_time.h"

namespace talv {

namespace {

// A cue sheet cannot quote a quote, nor hold a line end or other control byte in a name.
bool writable_name(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// A track moves with the data track's growth when it comes after it in the same file; in a file
// of its own it starts where it did, at its file's start.
bool moves(const CueSheet& sheet, std::size_t track) {
    return track > sheet.data_track &&
           sheet.tracks[track].file == sheet.tracks[sheet.data_track].file;
}

// Moved back, the track after the data track must still start after the data track's INDEX 01.
std::optional<CueError> check_shift(const CueSheet& sheet, std::int64_t shift) {
    if (shift >= 0 || sheet.data_track + 1 == sheet.tracks.size()) return std::nullopt;
    if (!moves(sheet, sheet.data_track + 1)) return std::nullopt;
    const CueTrack& data = sheet.tracks[sheet.data_track];
    const CueIndex& next = sheet.tracks[sheet.data_track + 1].first_index();
    if (std::int64_t{next.frames} + shift > std::int64_t{data.indexes.back().frames}) {
        return std::nullopt;
    }
    return CueError{next.line, "moved by " + std::to_string(shift) + " sectors, track " +
                                   cue_number_text(sheet.tracks[sheet.data_track + 1].number) +
                                   " would not start after the data track's INDEX " +
                                   cue_number_text(data.indexes.back().number)};
}

std::optional<CueError> check_rewrite(const CueSheet& sheet, const CueRewrite& rewrite) {
    if (rewrite.file_names.size() != sheet.files.size()) {
        return CueError{0, std::to_string(rewrite.file_names.size()) + " names given for " +
                               std::to_string(sheet.files.size()) + " FILE lines"};
    }
    for (std::size_t i = 0; i < sheet.files.size(); ++i) {
        if (!writable_name(rewrite.file_names[i])) {
            return CueError{sheet.files[i].line, "the name \"" + rewrite.file_names[i] +
                                                     "\" cannot be written in a cue sheet"};
        }
    }
    return check_shift(sheet, rewrite.shift);
}

// The INDEX time of line, moved when its track comes after the data track in its file.
std::optional<std::string> index_time(const CueSheet& sheet, const CueLine& line,
                                      std::int64_t shift, CueError& error) {
    const std::string time = line.text.substr(line.token_at, line.token_size);
    if (shift == 0 || !moves(sheet, line.item)) return time;
    const auto frames = parse_cue_time(time);  // a parsed sheet's INDEX times always read
    const std::int64_t moved = std::int64_t{frames.value_or(0)} + shift;
    if (!frames || moved < 0 || moved >= std::int64_t{kTimeLimitFrames}) {
        error.what = "moved by " + std::to_string(shift) + " sectors, this INDEX of track " +
                     cue_number_text(sheet.tracks[line.item].number) +
                     " would fall outside the times a cue sheet can write";
        return std::nullopt;
    }
    return cue_time_text(static_cast<std::uint32_t>(moved));
}

}  // namespace

CueWriting write_cue_sheet(const CueSheet& sheet, const CueRewrite& rewrite) {
    CueWriting result;
    if (auto error = check_rewrite(sheet, rewrite)) {
        result.error = std::move(*error);
        return result;
    }
    // No byte-order mark, even where the dump's sheet had one: cdrdao takes it for a command,
    // and a sheet a reader refuses is no disc.
    std::string text;
    // lines holds every line of the sheet, so line i is line i + 1 of the text.
    for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
        const CueLine& line = sheet.lines[i];
        std::string token;
        if (line.kind == CueLine::Kind::File) {
            token = "\"" + rewrite.file_names[line.item] + "\"";
        } else if (line.kind == CueLine::Kind::Index) {
            auto time = index_time(sheet, line, rewrite.shift, result.error);
            if (!time) {
                result.error.line = i + 1;
                return result;
            }
            token = std::move(*time);
        }
        if (line.kind == CueLine::Kind::Other) {
            text += line.text;
        } else {
            text += line.text.substr(0, line.token_at) + token +
                    line.text.substr(line.token_at + line.token_size);
        }
        text += "\r\n";
    }
    result.text = std::move(text);
    return result;
}

}  // namespace talv
