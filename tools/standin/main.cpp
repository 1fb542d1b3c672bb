// talv-standin <folder>: builds a stand-in working folder there.
#include <cstdio>
#include <exception>

#include "standin.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Use: talv-standin <folder>\n");
        return 2;
    }
    try {
        const auto paths = talv::standin::build_standin_disc(argv[1]);
        std::printf("Stand-in disc built in %s\n", paths.root.string().c_str());
        std::printf("Working folder: %s\n", paths.work.string().c_str());
    } catch (const std::exception& error) {
        std::printf("talv-standin: %s\n", error.what());
        return 1;
    }
    return 0;
}
