// Names talv-edition writes (the log, the draft track, the patch's draft, proof and note): each
// is a file this run makes new through a DraftFile, never one written through a name that was
// there. Its refusals are said here with the name.
#pragma once

#include <cstdint>
#include <string>

#include "common/draft_file.h"
#include "common/platform.h"

namespace talv {

// Removes a name this run replaces (a link as a link); a held file, another name of the
// original or a read-only file stays, and the result says why. kErrorFileNotFound when
// there is none.
[[nodiscard]] NewFileResult remove_name(const char* path, Handle original);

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
