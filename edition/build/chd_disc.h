// With -chd: the English disc also as one CHD, made by chdman in the disc's draft folder and
// proved there before the folder takes its name, so "english-disc/" only ever appears whole.
#pragma once

#include <cstdint>
#include <string>

#include "edition/run/failure_words.h"

namespace talv {

inline constexpr char kEnglishChdName[] = "talvoren-english.chd";
// Where the proof takes the CHD apart again; removed whatever the proof finds.
inline constexpr char kChdProofPath[] = "../english-cd/english-chd-proof.draft";

struct ChdWriting {
    StepResult result;
    std::uint64_t bytes = 0;  // of the CHD, once proved
};

// Makes draft_folder/talvoren-english.chd of the disc whose cue sheet is draft_folder/cue_name,
// then proves it: taken apart again by chdman into kChdProofPath, its cue sheet must read as
// the same tracks (modes, sector counts) and every track's bytes must be the disc's.
[[nodiscard]] ChdWriting write_english_chd(const std::string& draft_folder,
                                           const std::string& cue_name);

}  // namespace talv
