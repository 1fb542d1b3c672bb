/*
 * Reads the arguments into a force flag and one folder, checks that folder, then has
 * build_standin_disc fill it. Bad arguments end in the usage text before the disk is looked at,
 * and a refused folder ends before anything is written.
 */
#include "command_line.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/output.h"
#include "standin.h"

namespace talv::standin {

namespace {

int print_usage() {
    out_printf("Use: talv-standin [--force] <folder>\n"
               "  --force  build over a folder that is not empty: the stand-in's own files are "
               "rewritten, all others kept\n");
    return 2;
}

// Pointed at a real working folder by mistake, the builder would overwrite a translation and
// the tracks: a folder with anything in it is left alone unless --force says otherwise.
[[nodiscard]] bool folder_may_be_built(const std::filesystem::path& root, bool force) {
    const std::filesystem::file_status status = std::filesystem::status(root);
    // A missing folder passes, because the build creates it along with its parents.
    if (!std::filesystem::exists(status)) return true;
    if (!std::filesystem::is_directory(status)) {
        out_printf("talv-standin: %s is not a folder; nothing was changed\n", root.string().c_str());
        return false;
    }
    // Asked only once root is known to be a folder, since is_empty on a plain file would test its
    // size instead.
    if (!force && !std::filesystem::is_empty(root)) {
        out_printf("talv-standin: %s is not empty; nothing was changed (--force builds the "
                   "stand-in over it)\n",
                   root.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int standin_main(int argc, const char* const* argv) {
    bool force = false;
    std::optional<std::string> folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--force") {
            force = true;
        } else if (!arg.empty() && arg.front() != '-' && !folder) {
            // Takes the first argument without a leading dash. A second folder, an empty argument
            // or an unknown option falls through to the usage text.
            folder = arg;
        } else {
            return print_usage();
        }
    }
    if (!folder) return print_usage();
    try {
        const std::filesystem::path root(*folder);
        if (!folder_may_be_built(root, force)) return 1;
        const StandinPaths paths = build_standin_disc(root);
        out_printf("Stand-in disc built in %s\n", paths.root.string().c_str());
        out_printf("Working folder: %s\n", paths.work.string().c_str());
    } catch (const std::exception& error) {
        // A build that fails partway leaves what it has written, so the next run on that folder
        // needs --force.
        out_printf("talv-standin: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace talv::standin
