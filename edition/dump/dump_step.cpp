#include "edition/dump/dump_step.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "common/track_units.h"
#include "disc/dump_check.h"
#include "edition/check/original_check.h"
#include "edition/run/edition_paths.h"
#include "mix/check.h"

namespace talv {

namespace {

using ull = unsigned long long;

// english-cd/ is where the original goes: made when a player starts from the dump alone.
StepResult make_track_folder() {
    const WinError code = platform().create_folder("../english-cd");
    if (code == kErrorSuccess || code == kErrorAlreadyExists) return {};
    return {static_cast<int>(code),
            "\"../english-cd/\" cannot be made (" + error_words(code) + ")"};
}

// How many bytes the data track grows by in the English disc: to the edition's size.
std::uint64_t english_growth(std::uint64_t data_sector_bytes) {
    const std::uint64_t grown_sectors = (kRemixedTrackSize - kOriginalTrackBytes) / kSectorSize;
    return grown_sectors * data_sector_bytes;
}

// The BIN patch's drafts at the most, made once the English disc is there, beside the ISO
// patch's draft (at most an edition): the data tracks cut from BINs that hold other tracks, the
// proof (the English track) and the patch (at most that).
std::uint64_t patch_draft_bytes(const HeldDump& dump) {
    const DumpTrack& data = dump.data_track();
    const std::uint64_t source = data.track_file.length;
    const std::uint64_t target = source + english_growth(bytes_per_sector(data.mode));
    const bool cut = data.track_file.offset != 0 || source != dump.tracks().files[data.file].size;
    return kRemixedTrackSize + (cut ? source + target : 0) + 2 * target;
}

// A list in words: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

// Room on the drive of english-cd/ for what the run will write there before its first byte (step
// 3 checks the edition's again, with the ISO patch's).
StepResult check_dump_room(const HeldDump& dump, bool writes_original, const DumpWrites& writes) {
    std::uint64_t bytes = 0;
    for (const DumpFile& file : dump.tracks().files) bytes += file.size;
    DumpRun run{bytes, bytes_per_sector(dump.data_track().mode), writes_original,
                writes.check_only, writes.makes_chd, 0};
    if (writes.with_patches) run.patch_drafts = patch_draft_bytes(dump);
    const RunRoom room = dump_run_room(run);
    return check_run_room(room.bytes, room.words);
}

}  // namespace

RunRoom dump_run_room(const DumpRun& run) {
    RunRoom room;
    std::vector<std::string> parts;
    if (run.writes_original) {
        room.bytes += kOriginalTrackBytes;
        parts.emplace_back("the original taken from the dump");
    }
    if (!run.check_only) {
        // The English disc holds the dump's files with the data track grown.
        const std::uint64_t disc = run.dump_bytes + english_growth(run.data_sector_bytes);
        room.bytes += kRemixedTrackSize + disc;
        parts.emplace_back("the edition");
        parts.emplace_back("the English disc");
        if (run.makes_chd) {
            // At worst a CHD stores every sector whole with room for its subcode; its proof
            // is the disc again.
            room.bytes += disc + disc / 4 + kChdOverheadBytes + disc;
            parts.emplace_back("its CHD with the CHD's proof");
        }
        if (run.patch_drafts != 0) {
            room.bytes += run.patch_drafts;
            parts.emplace_back("the distribution patches' drafts");
        }
    }
    room.words = listed(parts);
    return room;
}

StepResult check_run_room(std::uint64_t needed, const std::string& what) {
    std::uint64_t free = 0;
    if (needed == 0 || platform().free_space(kEditionFolder, free) != kErrorSuccess ||
        free >= needed) {
        return {};
    }
    out_printf("The drive of \"%s\" has %llu bytes free; the run needs %llu (%s), so nothing "
               "was written. Make room there and run again.\n",
               kEditionFolder, static_cast<ull>(free), static_cast<ull>(needed), what.c_str());
    return {static_cast<int>(kErrorDiskFull),
            "there is no room for what the run writes (" + error_words(kErrorDiskFull) + ")"};
}

namespace {

void say_dump(const HeldDump& dump) {
    const DumpTrack& data = dump.data_track();
    out_printf("Dump \"%s\": %llu tracks; track %02u holds the data (%s).\n",
               dump.cue_path().c_str(), static_cast<ull>(dump.tracks().tracks.size()),
               static_cast<unsigned>(data.number), track_mode_text(data.mode));
}

// The original's sectors all damaged, the ones listed alike with the other data mode's byte:
// the sheet names the wrong mode for the track, and the dump itself may well be whole.
bool wrong_mode(const DumpCheck& check) {
    if (check.faults.empty() || check.fault_count < kOriginalTrackBytes / kSectorSize) {
        return false;
    }
    const std::uint8_t found = check.faults.front().header[3];
    for (const DumpFault& fault : check.faults) {
        const std::uint8_t wanted = fault.mode == SectorMode::Mode1 ? 1 : 2;
        if (!fault.check.has(SectorFault::Mode) || fault.header[3] != found ||
            (found != 1 && found != 2) || found == wanted) {
            return false;
        }
    }
    return true;
}

StepResult damaged(const HeldDump& dump, const DumpCheck& check) {
    for (const DumpFault& fault : check.faults) out_printf("%s\n", dump_fault_line(fault).c_str());
    out_printf("%s.\n", dump_fault_count_line(check).c_str());
    if (!wrong_mode(check)) return {-1, kDamagedDumpLine};
    const DumpTrack& data = dump.data_track();
    const unsigned found = check.faults.front().header[3];
    out_printf("So many sectors have the mode byte %02x that the cue sheet most likely gives "
               "track %02u the wrong mode: \"%s\" says %s for it (line %llu), where its sectors "
               "say MODE%u/2352. Write MODE%u/2352 in that line and run again.\n",
               found, static_cast<unsigned>(data.number), dump.cue_path().c_str(),
               track_mode_text(data.mode),
               static_cast<ull>(dump.sheet().tracks[dump.tracks().data_track].line), found, found);
    return {-1, "the cue sheet gives the data track the wrong mode"};
}

StepResult unread(const HeldDump& dump, const DumpCheck& check) {
    if (check.error == kErrorCancelled) return cancelled();
    const std::string& file = dump.tracks().files[dump.data_track().file].path;
    char where[64];
    std::snprintf(where, sizeof where, " at byte 0x%08llx", static_cast<ull>(check.error_offset));
    return {static_cast<int>(check.error),
            "the dump's \"" + file + "\" cannot be read" + where + " (" +
                error_words(check.error) + ")"};
}

void say_crc(const HeldDump& dump, const DumpCheck& check) {
    const DumpTrack& data = dump.data_track();
    out_printf("Data track %02u: %llu sectors checked; as a BIN of its own it is %llu bytes, "
               "CRC32 %08x (the figure disc-preservation databases list for it).\n",
               static_cast<unsigned>(data.number), static_cast<ull>(check.sectors),
               static_cast<ull>(check.bytes), check.crc32);
}

// A data track longer than the original's, holding data past it, may be one the kit built: an
// English disc dumped, or given in place of the player's own. Its checked places tell, read from
// the draft, which holds the track as far as the original's length.
StepResult named_longer(const OriginalFromDump& original, const StepResult& stopped) {
    if (!original.writes() || !original.data_past_original()) return stopped;
    Handle draft = kNoHandle;
    if (platform().hold_file(kOriginalDraftPath, draft) != kErrorSuccess) return stopped;
    const KitMade made = made_by_the_kit(draft);
    (void)platform().close_handle(draft);  // read-only: a failed close loses nothing
    if (made == KitMade::Neither) return stopped;
    out_printf("The dump's data track holds data past the original's %llu bytes.\n",
               static_cast<ull>(kOriginalTrackBytes));
    if (made == KitMade::Edition) {
        out_printf("Its checked places hold what talv-patch writes there: it is a dump of an "
                   "English disc (one the kit has built), not of the game's original. Give the "
                   "dump of your own, untouched disc.\n");
        return {-1, "the dump is of an English disc, not of the original"};
    }
    out_printf("Its checked places hold what talv-mix writes there: talv-mix has already run on "
               "this data track, so it is not the game's original. Give the dump of your own, "
               "untouched disc.\n");
    return {-1, "the dump's data track is one talv-mix has already run on, not the original"};
}

}  // namespace

DumpStepResult take_original_from_dump(HeldDump& dump, const DumpWrites& run) {
    DumpStepResult taken;
    if (StepResult held = dump.hold(); held.stopped()) return {held, nullptr};
    say_dump(dump);
    if (StepResult folder = make_track_folder(); folder.stopped()) return {folder, nullptr};
    auto original = std::make_unique<OriginalFromDump>();
    if (StepResult begun = original->begin(); begun.stopped()) return {begun, nullptr};
    if (StepResult room = check_dump_room(dump, original->writes(), run);
        room.stopped()) {
        return {room, nullptr};
    }
    // Past the original's sectors the track holds its postgap, in whatever gap coding.
    const DumpCheck check = check_dump_track(
        dump.tracks(), dump.files(),
        [&original](std::span<const std::uint8_t> user) { return original->take(user); },
        dump_check_threads(), kOriginalTrackBytes / kSectorSize);
    if (!check.finished() && !check.sink_failed) return {unread(dump, check), nullptr};
    if (check.sink_failed) {
        const bool writes = original->writes();
        return {{static_cast<int>(check.error),
                 std::string("\"") + (writes ? kOriginalDraftPath : kOriginalTrackPath) +
                     "\" could not be " + (writes ? "written" : "read") + " (" +
                     error_words(check.error) + ")"},
                nullptr};
    }
    if (!check.whole()) return {damaged(dump, check), nullptr};
    say_crc(dump, check);
    taken.data_bin_crc = check.crc32;
    if (StepResult finished = original->finish(); finished.stopped()) {
        return {named_longer(*original, finished), nullptr};
    }
    if (!original->writes()) {
        out_printf("\"%s\" is the dump's data track, byte for byte.\n", kOriginalTrackPath);
        return taken;
    }
    out_printf("The dump's data track is the original: written as \"%s\", to take its name "
               "once step 1 has checked it%s.\n",
               kOriginalDraftPath, run.check_only ? " (a check removes it at its end)" : "");
    taken.draft = std::move(original);
    return taken;
}

StepResult name_original_from_dump(OriginalFromDump& draft) {
    if (const WinError code = draft.commit()) {
        return {static_cast<int>(code), std::string("\"") + kOriginalDraftPath +
                                            "\" cannot be named \"" + kOriginalTrackPath + "\" (" +
                                            error_words(code) + ")"};
    }
    out_printf("Wrote \"%s\" from the dump's data track (%llu bytes).\n", kOriginalTrackPath,
               static_cast<ull>(kOriginalTrackBytes));
    return {};
}

}  // namespace talv
