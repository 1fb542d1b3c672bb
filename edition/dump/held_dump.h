// A player's disc dump as talv-edition holds it for a whole -disc run: its cue sheet read and
// its tracks laid out, then the sheet and every file it names held read-only, so nothing writes,
// deletes or renames them meanwhile. The dump is never written.
#pragma once

#include <string>
#include <vector>

#include "common/platform.h"
#include "disc/cue_sheet.h"
#include "disc/dump_tracks.h"
#include "edition/run/failure_words.h"

namespace talv {

// The folders the English disc is built in and named: a dump inside one would be replaced.
inline constexpr char kEnglishDiscPath[] = "../english-cd/english-disc";
inline constexpr char kEnglishDiscDraftPath[] = "../english-cd/english-disc.draft";

class HeldDump {
public:
    explicit HeldDump(std::string cue_path) : m_cuePath(std::move(cue_path)) {}
    ~HeldDump();
    HeldDump(const HeldDump&) = delete;
    HeldDump& operator=(const HeldDump&) = delete;

    // Reads the sheet, lays out its tracks over its files and holds them all. What is wrong is
    // printed, naming the file and the line, and comes back in words that finish "...
    // stopped: <why>".
    [[nodiscard]] StepResult hold();

    [[nodiscard]] const std::string& cue_path() const { return m_cuePath; }
    [[nodiscard]] const CueSheet& sheet() const { return m_sheet; }
    [[nodiscard]] const DumpTracks& tracks() const { return m_tracks; }
    // The held files, by the index of their FILE line.
    [[nodiscard]] const std::vector<Handle>& files() const { return m_files; }
    [[nodiscard]] const DumpTrack& data_track() const {
        return m_tracks.tracks[m_tracks.data_track];
    }

private:
    [[nodiscard]] StepResult refused(const std::string& where, const CueError& error) const;
    [[nodiscard]] StepResult hold_files();

    std::string m_cuePath;
    CueSheet m_sheet;
    DumpTracks m_tracks;
    Handle m_cue = kNoHandle;
    std::vector<Handle> m_files;
};

}  // namespace talv
