#include "edition/build/xdelta.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/draft_file.h"
#include "common/output.h"
#include "common/track_pair.h"
#include "edition/build/old_patch.h"
#include "edition/build/xdelta_runner.h"
#include "edition/run/edition_paths.h"
#include "edition/run/failure_words.h"
#include "edition/run/held_original.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

// The patch applied to the original (into the proof) must give the edition byte for byte.
constexpr ProofFiles kEditionProof{kOriginalTrackPath, kHackableTrackPath, "original",
                                   "edition",          "patched original", "track"};

// After the proof the original must still be what step 1 checked: a patch from another one
// fails on a player's clean dump. The drafts go when it is not.
StepResult check_original(PatchDrafts& drafts, const CheckedOriginal& original) {
    if (original.file == kNoHandle) return {};
    const StepResult changed = check_original_unchanged(original);
    // A read stopped by Ctrl-C tells nothing of the original.
    if (interrupted()) return stopped(drafts, "The run", "check the original again");
    if (!changed.stopped()) return {};
    drafts.discard();
    say_original_changed(changed, "the patch made from it was removed");
    return {-1, "the original track changed during the run (" + changed.why + ")"};
}

// The patch from the original to the edition, made and proved as a draft.
StepResult make_edition_patch(PatchDrafts& drafts, const CheckedOriginal& original) {
    if (StepResult made = make_names_new(drafts, original.file); made.stopped()) return made;
    if (interrupted()) return stopped(drafts, "The run", "make the patch");
    const char* const encode[] = {kXdelta, "-e", "-9", "-f", "-s", kOriginalTrackPath,
                                  kHackableTrackPath, kPatchDraftPath, nullptr};
    if (StepResult made = run_xdelta(drafts, encode, "make the patch"); made.stopped()) {
        return made;
    }
    if (interrupted()) return stopped(drafts, "The run", "apply the patch to the original");
    if (StepResult proved = prove_patch(drafts, kEditionProof); proved.stopped()) return proved;
    if (interrupted()) return stopped(drafts, "The run", "check the original again");
    return check_original(drafts, original);
}

// What players check before they apply the patch (and the BIN patch's part, bin_text, where
// there is one). One that cannot be written whole goes.
StepResult write_note(DraftFile& note, Handle original, std::uint32_t crc,
                      const std::string& bin_text) {
    char text[512];
    const int length = std::snprintf(
        text, sizeof text,
        "talvoren02.xdelta turns the game's data track into the English edition.\n"
        "Check your dump first: talvoren02.iso.original must be %llu bytes long, with CRC32 "
        "%08x.\n"
        "Then: xdelta3 -d -s talvoren02.iso.original talvoren02.xdelta talvoren02.iso\n",
        static_cast<unsigned long long>(kOriginalTrackBytes), crc);
    const std::string whole = std::string(text, static_cast<std::size_t>(length)) + bin_text;
    NewFileResult made = note.create(original);
    if (made.code == kErrorSuccess) {
        made.code = note.write({reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()});
    }
    if (const WinError closed = note.close(); made.code == kErrorSuccess) made.code = closed;
    if (made.code == kErrorSuccess) return {};
    say_not_created(kPatchNotePath, made);
    (void)note.remove();
    return {static_cast<int>(made.code), std::string("the note \"") + kPatchNotePath +
                                             "\" could not be written (" +
                                             not_created_words(made) + ")"};
}

// The proved patch takes its name; the note beside it stays. A BIN patch named before it
// (bin_named) goes when it cannot: the two are made for each other.
StepResult name_patch(PatchDrafts& drafts, DraftFile& note, const CheckedOriginal& original,
                      bool bin_named) {
    if (const WinError code = drafts.draft.commit(kDistributionPatchPath)) {
        out_printf("Unable to name the proved patch \"%s\" (%s)!\n"
                   "The patch file was removed.\n",
                   kDistributionPatchPath, error_words(code).c_str());
        if (bin_named && remove_name(kBinPatchPath, original.file).code == kErrorSuccess) {
            out_printf("The BIN patch \"%s\" made with it was removed too.\n", kBinPatchPath);
        }
        return {static_cast<int>(code), std::string("the proved patch could not be named \"") +
                                            kDistributionPatchPath + "\" (" + error_words(code) +
                                            ")"};
    }
    (void)note.commit();  // closed once written: nothing is left to lose
    out_printf("Distribution patch \"%s\": %llu bytes; applied to the original it gives the "
               "edition byte for byte.\n"
               "Beside it, \"%s\" gives players the original's size and CRC32 (%08x), to check "
               "their dump first.\n",
               kDistributionPatchPath,
               static_cast<unsigned long long>(size_at(kDistributionPatchPath)), kPatchNotePath,
               original.crc);
    return {};
}

// A BIN patch that could not be made or named takes the proved ISO patch with it.
StepResult without_bin_patch(PatchDrafts& drafts, const StepResult& failed) {
    drafts.discard();
    out_printf("The distribution patch \"%s\" was not named either: it goes with the BIN patch.\n",
               kDistributionPatchPath);
    return failed;
}

}  // namespace

StepResult make_distribution_patch(const CheckedOriginal& original,
                                   const BinPatchSource* from_dump) {
    out_printf("Making the distribution patch \"%s\" with xdelta3 ...\n", kDistributionPatchPath);
    if (StepResult earlier = remove_earlier_patch(original.file, from_dump != nullptr);
        earlier.stopped()) {
        return earlier;
    }
    // Declared first, so a patch that cannot take its name goes before the note.
    DraftFile note(kPatchNotePath);
    PatchDrafts drafts("patch", kPatchDraftPath, kPatchProofPath);
    if (StepResult made = make_edition_patch(drafts, original); made.stopped()) return made;
    std::optional<BinPatch> bin;
    if (from_dump != nullptr) {
        if (interrupted()) return stopped(drafts, "The run", "make the BIN patch");
        bin.emplace(*from_dump);
        if (StepResult made = bin->make(original.file); made.stopped()) {
            return without_bin_patch(drafts, made);
        }
        drafts.inputs.push_back(&bin->patch_draft());
    }
    if (interrupted()) return stopped(drafts, "The run", "write the note and name the patch");
    const std::string bin_text = bin ? bin->note_text() : std::string();
    if (StepResult noted = write_note(note, original.file, original.crc, bin_text);
        noted.stopped()) {
        out_printf("The patch file was removed.\n");
        return noted;
    }
    if (bin) {
        if (StepResult named = bin->name(); named.stopped()) {
            return without_bin_patch(drafts, named);
        }
    }
    if (StepResult named = name_patch(drafts, note, original, bin.has_value()); named.stopped()) {
        return named;
    }
    if (bin) bin->say_made();
    return {};
}

}  // namespace talv
