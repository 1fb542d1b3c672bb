#include "vid_file.h"

#include <cstring>

#include "common/created_file.h"
#include "common/output.h"
#include "common/platform.h"

namespace talv {

char g_szVidFileName[11] = "talv01.vid";

void reset_vid_file_name() { std::memcpy(g_szVidFileName, "talv01.vid", sizeof g_szVidFileName); }

namespace {

void count_up_name() {
    if (++g_szVidFileName[5] > '9') {
        g_szVidFileName[5] = '0';
        ++g_szVidFileName[4];
    }
}

}  // namespace

bool write_vid_file(std::span<const std::uint8_t> stream) {
    CreatedFile file;
    if (file.create(g_szVidFileName) != kErrorSuccess) {
        out_printf("Unable to create file \"%s\" for writing!\nAborting!", g_szVidFileName);
        return false;
    }
    const bool written = file.write(stream) == kErrorSuccess;
    // A close can be where a full disk shows up, so it counts as part of the write.
    const bool closed = file.close() == kErrorSuccess;
    if (!written || !closed) {
        // A half-written video must not pass for a whole one; if even this fails, the
        // message below still says the file is not to be trusted.
        (void)platform().delete_file(g_szVidFileName);
        out_printf("Unable to write file \"%s\"!\nAborting!", g_szVidFileName);
        return false;
    }
    count_up_name();
    return true;
}

}  // namespace talv
