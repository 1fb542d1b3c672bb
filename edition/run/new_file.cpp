/*
 * Removes names that a run replaces, looks up file sizes and puts refusals into words. A
 * NewFileResult carries the outcome: remove_name returns one, and the wording functions test its
 * flags before its code, so a known cause is told rather than the bare error.
 */
#include "edition/run/new_file.h"

#include <string>

#include "common/output.h"
#include "edition/run/failure_words.h"

namespace talv {

NewFileResult remove_name(const char* path, Handle original) {
    const WinError code = platform().delete_file(path);
    // A name that is already gone counts as done; its code is passed on so that the caller can
    // tell it from a removal.
    if (code == kErrorSuccess || code == kErrorFileNotFound) return {code};
    return name_refusal(path, code, original);
}

std::string not_created_words(const NewFileResult& why) {
    if (why.names_original) return "it is another name of the original track";
    if (why.read_only) return "read-only: make it writable or delete it";
    if (why.code == kErrorAccessDenied) {
        return error_words(why.code) +
               ": a folder, FIFO or device is there, or a file you may not replace";
    }
    return error_words(why.code);
}

std::string refusal_words(const NewFileResult& why) {
    return why.names_original || why.read_only ? not_created_words(why) : error_words(why.code);
}

std::uint64_t size_at(const char* path) {
    Handle file = kNoHandle;
    if (platform().open_file(path, Access::Read, file) != kErrorSuccess) return 0;
    std::uint64_t size = 0;
    // Whatever a failed query left in size, 0 is returned, and the handle still gets closed below.
    if (platform().get_file_size(file, size) != kErrorSuccess) size = 0;
    (void)platform().close_handle(file);  // read-only: a failed close loses nothing
    return size;
}

void say_not_created(const char* path, const NewFileResult& why) {
    if (why.names_original) {
        out_printf("\"%s\" is another name (a hard link) of the original track, which this run "
                   "holds, so it cannot be replaced; remove that name and run again.\n",
                   path);
        return;
    }
    out_printf("Unable to make \"%s\" new (%s); it was left as it is.\n", path,
               not_created_words(why).c_str());
}

}  // namespace talv
