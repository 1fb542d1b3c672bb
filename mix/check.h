// What talv-edition uses of talv-mix: the places of the original it compares and rewrites
// (mix/checked_places.h) and the reading of a track it has already run on (remixed_videos),
// for the first step; the check of every MIX file a mode reads, row by row with the remix's own
// steps and into a heap buffer, writing nothing; the mode words; the remix itself, and where it
// placed its videos.
#pragma once

#include <cstdint>
#include <memory>

#include "common/platform.h"
#include "common/track_pair.h"
#include "mix/checked_places.h"
#include "mix/driver/mix_options.h"
#include "mix/driver/remix_trace.h"
#include "mix/driver/video_table.h"

namespace talv {

// Why a row's check stopped, beside the messages the remix's steps printed.
enum class MixRowStop {
    kNone,
    kMixFile,      // a MIX file could not be opened or mapped (code > 0: the Windows code)
    kVideoWindow,  // the original's video could not be mapped: the remix says only the code
    kOther,        // its message is printed
};

struct MixRowResult {
    unsigned blamed = 0;  // bit 0 the row's first file, bit 1 its second (-m2); 0 when it passes
    MixRowStop stop = MixRowStop::kNone;
    std::int32_t code = 0;
    std::uint32_t video_at = 0;  // kVideoWindow: the video's place in the original
};

// The rows as the remix reads them, from the table the program starts with, checked in turn:
// they are placed in copies of the video areas as the remix places them (a remix of the same
// MIX files places them alike).
class MixFilesCheck {
public:
    // mix_mode 0, 1 or 2 as -m0/-m1/-m2. Without the original's mapping (kNoHandle) the MIX
    // files are only opened: their frames cannot be merged without the videos.
    MixFilesCheck(int mix_mode, Handle original_mapping);
    ~MixFilesCheck();
    MixFilesCheck(const MixFilesCheck&) = delete;
    MixFilesCheck& operator=(const MixFilesCheck&) = delete;

    [[nodiscard]] int rows() const;
    // The files of the row the mode reads: the first, and the second for -m2 (else null).
    [[nodiscard]] const char* first_file(int row) const;
    [[nodiscard]] const char* second_file(int row) const;
    // The remix's own steps for the row, up to (not including) the write into the track.
    [[nodiscard]] MixRowResult check_row(int row);
    // Where the videos placed in the old video area end so far (kOldVideoAreaStart for none).
    [[nodiscard]] std::uint32_t old_area_next() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// talv-mix's run as the program makes it: its banner, then the remix of these tracks with
// these options, giving the areas as it left them (on every way out). 0 on success, a Windows
// error code, or -1.
[[nodiscard]] std::int32_t run_remix_program(const MixOptions& options, const TrackPaths& tracks,
                                             RemixAreas& areas);

}  // namespace talv
