#include "command_line.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/output.h"
#include "dump_writer.h"
#include "standin.h"

namespace talv::standin {

namespace {

struct StandinArgs {
    bool force = false;
    std::optional<std::string> folder;
    std::optional<DumpOptions> disc;  // none: no dump
};

int print_usage() {
    out_printf("Use: talv-standin [--force] [--disc] [--disc-layout tracks|single|iso] "
               "[--disc-mode 1|2] <folder>\n"
               "  --force        build over a folder that is not empty: the stand-in's own files "
               "are rewritten, all others kept\n"
               "  --disc         also write <folder>/dump/, the stand-in as a player's BIN/CUE "
               "dump of the whole disc\n"
               "  --disc-layout  tracks: one BIN a track (the default); single: one BIN; iso: the "
               "data track\n"
               "                 as its 2048-byte sectors beside the audio BINs (implies --disc)\n"
               "  --disc-mode    the data track's sectors: 1 MODE1 (the default), 2 MODE2 form 1 "
               "(implies --disc)\n");
    return 2;
}

[[nodiscard]] std::optional<DumpLayout> layout_named(std::string_view name) {
    if (name == "tracks") return DumpLayout::Tracks;
    if (name == "single") return DumpLayout::Single;
    if (name == "iso") return DumpLayout::Iso;
    return std::nullopt;
}

[[nodiscard]] std::optional<SectorMode> mode_named(std::string_view name) {
    if (name == "1") return SectorMode::Mode1;
    if (name == "2") return SectorMode::Mode2;
    return std::nullopt;
}

// False for anything but the options above and one folder; a later layout or mode wins.
[[nodiscard]] bool parse_args(int argc, const char* const* argv, StandinArgs& args) {
    // Optional until the loop ends, so an option not given can be told from one that names the
    // default: `--disc-mode 2 out` alone asks for a dump, with the Tracks layout and Mode2.
    std::optional<DumpLayout> layout;
    std::optional<SectorMode> mode;
    bool disc = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A trailing `--disc-layout` without a value matches no option below and, starting with a
        // dash, is no folder either, so it reaches the final `return false`.
        const bool has_value = i + 1 < argc;
        if (arg == "--force") {
            args.force = true;
        } else if (arg == "--disc") {
            disc = true;
        } else if (arg == "--disc-layout" && has_value) {
            if (!(layout = layout_named(argv[++i]))) return false;
        } else if (arg == "--disc-mode" && has_value) {
            if (!(mode = mode_named(argv[++i]))) return false;
        } else if (!arg.empty() && arg.front() != '-' && !args.folder) {
            // Takes the first bare word only; a second one, or an empty argument, is refused.
            args.folder = arg;
        } else {
            return false;
        }
    }
    if (disc || layout || mode)
        args.disc =
            DumpOptions{layout.value_or(DumpLayout::Tracks), mode.value_or(SectorMode::Mode1)};
    return args.folder.has_value();
}

// Pointed at a real working folder by mistake, the builder would overwrite a translation and
// the tracks: a folder with anything in it is left alone unless --force says otherwise.
[[nodiscard]] bool folder_may_be_built(const std::filesystem::path& root, bool force) {
    // A missing path is no error here, but one that cannot be examined throws, which standin_main
    // turns into exit code 1.
    const std::filesystem::file_status status = std::filesystem::status(root);
    if (!std::filesystem::exists(status)) return true;
    // Not lifted by --force. It must precede the emptiness test, because is_empty on a plain file
    // tells whether it has zero bytes.
    if (!std::filesystem::is_directory(status)) {
        out_printf("talv-standin: %s is not a folder; nothing was changed\n", root.string().c_str());
        return false;
    }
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
    StandinArgs args;
    if (!parse_args(argc, argv, args)) return print_usage();
    const bool iso_mode2 = args.disc && args.disc->layout == DumpLayout::Iso &&
                           args.disc->mode != SectorMode::Mode1;
    // StandinDisc refuses this pair too, but only inside write_disc_dump, after the build has
    // already written to the folder.
    if (iso_mode2) {
        out_printf("talv-standin: --disc-layout iso holds the data track's user data alone, "
                   "which has no MODE2 form; nothing was changed\n");
        return 2;
    }
    try {
        const std::filesystem::path root(*args.folder);
        if (!folder_may_be_built(root, args.force)) return 1;
        const StandinPaths paths = build_standin_disc(root);
        out_printf("Stand-in disc built in %s\n", paths.root.string().c_str());
        out_printf("Working folder: %s\n", paths.work.string().c_str());
        if (args.disc) {
            // Runs after the build because it reads the original track from the paths the build
            // returned. If it throws, the built folder stays and the exit code is 1.
            const auto cue = write_disc_dump(paths.original, paths.root / "dump", *args.disc);
            out_printf("Disc dump: %s\n", cue.string().c_str());
        }
    } catch (const std::exception& error) {
        out_printf("talv-standin: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace talv::standin
