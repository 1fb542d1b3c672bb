#include "vid_file.h"

#include <cstdio>
#include <cstring>

#include "common/output.h"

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
    std::FILE* file = std::fopen(g_szVidFileName, "wb");
    if (file == nullptr) {
        out_printf("Unable to create file \"%s\" for writing!\nAborting!", g_szVidFileName);
        return false;
    }
    const bool written = std::fwrite(stream.data(), 1, stream.size(), file) == stream.size();
    // A close can be where a full disk shows up, so it counts as part of the write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        out_printf("Unable to write file \"%s\"!\nAborting!", g_szVidFileName);
        return false;
    }
    count_up_name();
    return true;
}

}  // namespace talv
