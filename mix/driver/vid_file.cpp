#include "vid_file.h"

#include <cstring>

#include "common/created_file.h"
#include "common/output.h"
#include "common/platform.h"

namespace talv {

namespace {

void count_up_name(VidFileName& name) {
    if (++name[5] > '9') {
        name[5] = '0';
        ++name[4];
    }
}

}  // namespace

bool write_vid_file(VidFileName& name, std::span<const std::uint8_t> stream) {
    CreatedFile file;
    if (file.create(name.data()) != kErrorSuccess) {
        out_printf("Unable to create file \"%s\" for writing!\nAborting!", name.data());
        return false;
    }
    const bool written = file.write(stream) == kErrorSuccess;
    // A close can be where a full disk shows up, so it counts as part of the write.
    const bool closed = file.close() == kErrorSuccess;
    if (!written || !closed) {
        // A half-written video must not pass for a whole one; if even this fails, the
        // message below still says the file is not to be trusted.
        (void)platform().delete_file(name.data());
        out_printf("Unable to write file \"%s\"!\nAborting!", name.data());
        return false;
    }
    count_up_name(name);
    return true;
}

}  // namespace talv
