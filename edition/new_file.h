// Names talv-edition writes (the log, the draft track, the patch's draft, proof and note): each
// is a file this run makes new through the seam (Platform::create_file), never one written
// through a name that was there. Its refusals are said with the name.
#pragma once

#include <cstdint>
#include <string>

#include "common/created_file.h"
#include "common/platform.h"

namespace talv {

struct NewFileResult {
    WinError code = kErrorSuccess;
    bool names_original = false;  // the name is another name of the held original
    bool read_only = false;       // a read-only file is there, which the user keeps so
};

// A stale link to the original (which this run holds, so the seam refuses it) is removed as a
// link first; a hard link cannot be while the original is held, and is refused so. A read-only
// file there is the user's protection: refused with kErrorAccessDenied and left as it is.
[[nodiscard]] NewFileResult free_name(const char* path, Handle original);

// free_name, then the new file, held by file.
[[nodiscard]] NewFileResult create_new_file(const char* path, Handle original, CreatedFile& file);

// Removes a name this run replaces (a link as a link); a held file, another name of the
// original or a read-only file stays, and the result says why. kErrorFileNotFound when
// there is none.
[[nodiscard]] NewFileResult remove_name(const char* path, Handle original);

// Why path was refused by a call that failed with code (a create, a move onto it, a delete):
// names_original and read_only as they are now, for the words.
[[nodiscard]] NewFileResult name_refusal(const char* path, WinError code, Handle original);

// The size of the file a name leads to now; 0 when there is none or it cannot be had (a figure
// that is only reported or counted).
[[nodiscard]] std::uint64_t size_at(const char* path);

// "Unable to make ..." with the name and why.
void say_not_created(const char* path, const NewFileResult& why);

// Why in words for a run's final line.
[[nodiscard]] std::string not_created_words(const NewFileResult& why);

// Why in words inside a sentence of the caller's about a name it could not remove or replace:
// not_created_words where the name is read-only or another name of the original, else the
// code's words alone.
[[nodiscard]] std::string refusal_words(const NewFileResult& why);

}  // namespace talv
