// Names talv-edition writes (the log, the draft track, the patch's draft, proof and note): each
// is a file this run makes new through the seam (Platform::create_file), never one written
// through a name that was there. Its refusals are said with the name.
#pragma once

#include <string>

#include "common/created_file.h"
#include "common/platform.h"

namespace talv {

struct NewFileResult {
    WinError code = kErrorSuccess;
    bool names_original = false;  // the name is another name of the held original
};

// A stale link to the original (which this run holds, so the seam refuses it) is removed as a
// link first; a hard link cannot be while the original is held, and is refused so.
[[nodiscard]] NewFileResult free_name(const char* path, Handle original);

// free_name, then the new file, held by file.
[[nodiscard]] NewFileResult create_new_file(const char* path, Handle original, CreatedFile& file);

// "Unable to make ..." with the name and why.
void say_not_created(const char* path, const NewFileResult& why);

// Why in words for a run's final line.
[[nodiscard]] std::string not_created_words(const NewFileResult& why);

}  // namespace talv
