// What the tests of -disc runs share: the stand-in's places, its dump written in dump/ in a
// layout, the original moved out of the way so that a run takes it from the dump as a player's
// does, and a folder's names, sizes and times, to hold a run to having written nothing there.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "edition_fixture.h"
#include "tools/standin/dump_writer.h"

namespace talv::test {

using Snapshot =
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

inline Snapshot snapshot(const std::filesystem::path& folder) {
    Snapshot names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const bool file = entry.is_regular_file();
        names[entry.path().lexically_relative(folder).generic_string()] = {
            file ? entry.file_size() : 0, entry.last_write_time()};
    }
    return names;
}

class DumpTest : public EditionTest {
protected:
    const standin::StandinPaths& paths() const { return suite->standin.paths; }
    std::filesystem::path english_cd() const { return paths().root / "english-cd"; }
    std::filesystem::path dump_folder() const { return paths().root / "dump"; }
    std::filesystem::path kept_original() const { return paths().root / "kept.iso"; }
    std::filesystem::path english_disc() const { return english_cd() / "english-disc"; }

    // The stand-in's dump in dump/, made anew; its cue sheet.
    std::filesystem::path write_dump(standin::DumpOptions options) const {
        std::filesystem::remove_all(dump_folder());
        return standin::write_disc_dump(paths().original, dump_folder(), options);
    }
    // Put back by TearDown.
    void move_original_away() const { std::filesystem::rename(paths().original, kept_original()); }
    // The sheet as a run in the work folder names it.
    static std::string cue_argument(const std::filesystem::path& cue) {
        return "../dump/" + cue.filename().string();
    }

    void TearDown() override {
        if (std::filesystem::exists(kept_original())) {
            std::filesystem::remove(paths().original);
            std::filesystem::rename(kept_original(), paths().original);
        }
        std::filesystem::remove_all(dump_folder());
        std::filesystem::remove_all(english_disc());
    }
};

}  // namespace talv::test
