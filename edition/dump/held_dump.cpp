#include "edition/dump/held_dump.h"

#include <string>
#include <utility>

#include "common/output.h"
#include "disc/cue_file.h"
#include "edition/run/held_original.h"

namespace talv {

namespace {

// The last part of a path, either separator.
std::string last_part(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file `file` holds is also reachable under the English disc's folders: the disc's writer
// would replace it.
bool inside_english_disc(const std::string& path, Handle file) {
    for (const char* folder : {kEnglishDiscPath, kEnglishDiscDraftPath}) {
        if (names_file((std::string(folder) + "/" + last_part(path)).c_str(), file)) return true;
    }
    return false;
}

}  // namespace

HeldDump::~HeldDump() {
    // Read-only: a failed close loses nothing.
    if (m_cue != kNoHandle) (void)platform().close_handle(m_cue);
    for (const Handle file : m_files) {
        if (file != kNoHandle) (void)platform().close_handle(file);
    }
}

StepResult HeldDump::refused(const std::string& where, const CueError& error) const {
    out_printf("The dump \"%s\" cannot be used: %s%s.\n", m_cuePath.c_str(), where.c_str(),
               error.message().c_str());
    return {-1, "the dump cannot be read (" + error.message() + ")"};
}

StepResult HeldDump::hold() {
    // Read and sized before they are held: once held, this process opens them by no name.
    CueParse parsed = read_cue_sheet(m_cuePath);
    if (!parsed.sheet) return refused("", parsed.error);
    m_sheet = std::move(*parsed.sheet);
    DumpReading laid = read_dump_tracks(m_sheet, m_cuePath);
    if (!laid.dump) return refused("", laid.error);
    m_tracks = std::move(*laid.dump);
    return hold_files();
}

StepResult HeldDump::hold_files() {
    if (const WinError code = platform().hold_file(m_cuePath.c_str(), m_cue)) {
        m_cue = kNoHandle;
        return refused("", {0, "its cue sheet cannot be held (" + error_words(code) + ")"});
    }
    if (inside_english_disc(m_cuePath, m_cue)) {
        return refused("", {0, "it lies in english-disc/ or english-disc.draft/, which this run "
                               "replaces; copy it elsewhere first"});
    }
    for (const DumpFile& file : m_tracks.files) {
        Handle held = kNoHandle;
        const WinError code = platform().hold_file(file.path.c_str(), held);
        if (code != kErrorSuccess) {
            return refused("\"" + file.path + "\" ",
                           {0, "cannot be held (" + error_words(code) + ")"});
        }
        m_files.push_back(held);
        // Sized before the hold: it must not have changed since.
        std::uint64_t size = 0;
        if (platform().get_file_size(held, size) != kErrorSuccess || size != file.size) {
            return refused("\"" + file.path + "\" ", {0, "changed while it was read"});
        }
        if (inside_english_disc(file.path, held)) {
            return refused("\"" + file.path + "\" ",
                           {0, "lies in english-disc/ or english-disc.draft/, which this run "
                               "replaces; copy the dump elsewhere first"});
        }
    }
    return {};
}

}  // namespace talv
