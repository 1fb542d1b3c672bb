/*
 * Turns each FILE name of a parsed sheet into a path, opens the file there and counts its sectors
 * from its size. size_dump_files sets every path and sector size before the first call of
 * size_file, which needs both. The first file that fails ends the work, with the sheet line of its
 * FILE in the error.
 */
#include "dump_files.h"

#include "common/whole_file.h"
#include "dump_case_hint.h"

namespace talv {

namespace {

bool is_separator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    // A backslash is an ordinary character in a POSIX file name, so it must not split a path here.
    return c == '/';
#endif
}

bool is_absolute(const std::string& name) {
    if (!name.empty() && is_separator(name[0])) return true;
#if defined(_WIN32)
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive letter
#endif
    return false;
}

std::string missing_file(const CueFile& file, const std::string& path) {
    std::string what = "\"" + file.name + "\" is missing or cannot be opened: looked for " + path;
    if (const auto twin = name_differing_in_case(path)) {
        what += "; the folder holds \"" + *twin + "\", which differs only in letter case";
    }
    return what;
}

std::optional<CueError> size_file(const CueFile& file, DumpFile& dump) {
    WholeFile opened;
    switch (opened.open(dump.path.c_str(), kAnySize)) {
    case WholeFileStatus::Loaded:
    case WholeFileStatus::TooLarge: break;  // only its size is wanted
    case WholeFileStatus::NotOpened: return CueError{file.line, missing_file(file, dump.path)};
    case WholeFileStatus::Unreadable:
        return CueError{file.line, "the size of " + dump.path + " cannot be read"};
    }
    dump.size = opened.size();
    // sector_bytes must be set by now, as its default of 0 would divide by zero. At 2352, 4704
    // bytes give 2 sectors and 4705 are refused. An empty file passes with 0 sectors;
    // lay_out_tracks then refuses any index in it.
    if (dump.size % dump.sector_bytes != 0) {
        return CueError{file.line, "\"" + file.name + "\" is " + std::to_string(dump.size) +
                                       " bytes: not a whole number of " +
                                       std::to_string(dump.sector_bytes) + "-byte sectors"};
    }
    dump.sectors = dump.size / dump.sector_bytes;
    return std::nullopt;
}

}  // namespace

std::string dump_file_path(const std::string& cue_path, const std::string& name) {
    if (is_absolute(name)) return name;
    // Ends just past the last separator: "disc/a.cue" gives 5 and keeps "disc/", while "a.cue"
    // gives 0 and leaves the name alone.
    std::size_t folder = cue_path.size();
    while (folder > 0 && !is_separator(cue_path[folder - 1])) --folder;
    return cue_path.substr(0, folder) + name;
}

DumpFiles size_dump_files(const CueSheet& sheet, const std::string& cue_path) {
    DumpFiles result;
    std::vector<DumpFile> files(sheet.files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].name = sheet.files[i].name;
        files[i].path = dump_file_path(cue_path, sheet.files[i].name);
    }
    // A file's sectors are the size of its tracks' (every FILE of a parsed sheet holds a track,
    // and none holds tracks of two sizes).
    for (const CueTrack& track : sheet.tracks) {
        files[track.file].sector_bytes = bytes_per_sector(track.mode);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto error = size_file(sheet.files[i], files[i])) {
            result.error = std::move(*error);
            return result;
        }
    }
    // Set only once every file is sized, so a caller never sees a partly filled list.
    result.files = std::move(files);
    return result;
}

}  // namespace talv
