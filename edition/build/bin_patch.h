// The BIN patch of a -disc run: the dump's data track, as a dump of one BIN a track holds it
// (its track_file), turned by xdelta3 into the English disc's data track in the same form. Where
// a track shares its file with others, its range is cut into a draft of its own first, as
// xdelta3 reads whole files by name. Made under a draft name and proved like the ISO patch.
#pragma once

#include <cstdint>
#include <string>

#include "common/draft_file.h"
#include "common/platform.h"
#include "edition/build/xdelta_runner.h"
#include "edition/dump/held_dump.h"
#include "edition/run/failure_words.h"

namespace talv {

inline constexpr char kBinPatchPath[] = "../english-cd/talvoren02-bin.xdelta";
// Only a proved patch takes the name above, as for the ISO patch.
inline constexpr char kBinPatchDraftPath[] = "../english-cd/talvoren02-bin.xdelta-draft";
inline constexpr char kBinPatchProofPath[] = "../english-cd/talvoren02-bin.xdelta-proof.bin";
// The data tracks cut from BINs that hold other tracks too.
inline constexpr char kBinSourceCutPath[] = "../english-cd/talvoren02-bin.xdelta-source.bin";
inline constexpr char kBinTargetCutPath[] = "../english-cd/talvoren02-bin.xdelta-target.bin";

// The dump as step 0 held it, and the CRC32 step 0 took of its data track's track_file.
struct BinPatchSource {
    const HeldDump& dump;
    std::uint32_t crc = 0;
};

class BinPatch {
public:
    explicit BinPatch(const BinPatchSource& source);
    BinPatch(const BinPatch&) = delete;
    BinPatch& operator=(const BinPatch&) = delete;

    // Finds the English disc's data track, cuts what must be cut, makes the patch and proves
    // it; nothing when proved. Otherwise it said why, with every draft removed.
    [[nodiscard]] StepResult make(Handle original);

    // For the note: which file it turns into which, their size and CRC32, how to apply it.
    [[nodiscard]] std::string note_text() const;

    // The proved patch takes its name; said why not, with its drafts removed, when it cannot.
    [[nodiscard]] StepResult name();

    // The line that says the named patch was made and proved.
    void say_made() const;

    // The proved patch until it is named: a later stage that stops removes it with its own.
    [[nodiscard]] DraftFile& patch_draft() { return m_drafts.draft; }

private:
    [[nodiscard]] StepResult find_english_track();
    [[nodiscard]] StepResult cut_inputs(Handle original);

    const BinPatchSource& m_source;
    PatchDrafts m_drafts;
    DraftFile m_sourceCut;
    DraftFile m_targetCut;
    std::uint32_t m_track = 0;
    std::string m_englishPath;    // the English disc's file that holds the data track
    FileRange m_englishRange;     // the data track in it
    std::uint64_t m_englishSize = 0;
    std::string m_englishName;    // as its cue sheet writes it
    std::string m_sourcePath;     // what xdelta3 reads: a file of the dump, or the cut
    std::string m_targetPath;
};

}  // namespace talv
