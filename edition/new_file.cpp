/*
 * Makes a file new under a given name while the original track is held, and puts a refusal into
 * words. create_new_file ends with whatever free_name reports, so nothing is created while the
 * name still leads to the original. The wording functions read that same result, and look at
 * names_original before the code.
 */
#include "new_file.h"

#include <string>

#include "common/output.h"
#include "failure_words.h"
#include "held_original.h"

namespace talv {

NewFileResult free_name(const char* path, Handle original) {
    // A name that does not lead to the original is left alone, even when a file is there.
    if (!names_file(path, original)) return {};
    // Removing a link never touches the file it leads to.
    if (const WinError code = platform().delete_file(path)) return {code, true};
    return {};
}

NewFileResult create_new_file(const char* path, Handle original, CreatedFile& file) {
    if (const NewFileResult freed = free_name(path, original); freed.code != kErrorSuccess) {
        return freed;
    }
    return {file.create(path), false};
}

std::string not_created_words(const NewFileResult& why) {
    if (why.names_original) return "it is another name of the original track";
    if (why.code == kErrorAccessDenied) {
        return windows_error_words(why.code) +
               ": a folder, FIFO or device is there, or a file you may not replace";
    }
    return windows_error_words(why.code);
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
