/*
 * Gets everything ready for a new edition and makes its first draft. check_room and
 * free_edition_names refuse early, before any of the draft is written; copy_original then fills
 * the draft from the held original, and discard_draft takes it away again if the run stops. Each
 * step returns an empty StepResult to go on, or a code with words for the user.
 */
#include "edition/build/fresh_track.h"

#include <algorithm>
#include <string>

#include "common/output.h"
#include "common/track_pair.h"
#include "edition/build/xdelta.h"
#include "edition/run/edition_paths.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

using ull = unsigned long long;

// The flags are tested before the code because they name the cause more exactly: an access error
// alone would not tell the user that the draft's name leads to the original, or that a read-only
// file is in the way.
StepResult copy_refused(const NewFileResult& result) {
    if (result.names_original) {
        return {static_cast<int>(result.code),
                std::string("the original track could not be copied (\"") + kEditionDraftPath +
                    "\" is another name of the original track)"};
    }
    if (result.read_only) {
        return {static_cast<int>(result.code), std::string("\"") + kEditionDraftPath +
                                                   "\" cannot be replaced (" +
                                                   not_created_words(result) + ")"};
    }
    const std::string words = " (" + error_words(result.code) + ")";
    // The held original is only read: a failed read is its fault, anything else the draft's.
    if (result.code == kErrorReadFault || result.code == kErrorHandleEof ||
        result.code == kErrorIoDevice) {
        return {static_cast<int>(result.code), "the original track could not be read" + words};
    }
    return {static_cast<int>(result.code), std::string("the hackable track \"") +
                                                kEditionDraftPath + "\" could not be written" +
                                                words};
}

}  // namespace

// The second half holds only while the draft has not yet taken the edition's name.
std::string draft_removed_words() {
    return std::string("The unfinished edition \"") + kEditionDraftPath + "\" was removed; \"" +
           kHackableTrackPath + "\" is as it was.\n";
}

void discard_draft(DraftFile& draft) {
    if (!draft.made()) return;
    // A draft that cannot be removed is named to the user, so that it is not mistaken for an
    // edition.
    if (const WinError code = draft.remove()) {
        out_printf("The unfinished edition \"%s\" could not be removed (%s); it is not an "
                   "edition: delete it.\n",
                   kEditionDraftPath, error_words(code).c_str());
        return;
    }
    out_write(draft_removed_words());
}

StepResult check_room(std::uint64_t edition_size, bool with_patch) {
    std::uint64_t needed = edition_size;
    if (with_patch) {
        const std::uint64_t freed = size_at(kHackableTrackPath) +
                                    size_at(kDistributionPatchPath) + size_at(kPatchNotePath);
        // Three editions' worth covers the new edition, the patch's proof and the patch at its
        // largest. The old files still take up room when the free space is measured, so what they
        // will give back is subtracted. With an edition of 700 MB and 710 MB of old files, 2100 -
        // 710 = 1390 MB are needed. The cap at two editions keeps the result from falling below
        // one edition, which must fit beside the old files: with 1500 MB of old files it is 2100 -
        // 1400 = 700 MB.
        const std::uint64_t patch_step = 3 * edition_size - std::min(freed, 2 * edition_size);
        needed = std::max(needed, patch_step);
    }
    std::uint64_t free = 0;
    // A drive that cannot be asked counts as having room, and exactly the needed amount is enough.
    if (platform().free_space(kEditionFolder, free) != kErrorSuccess || free >= needed) return {};
    if (with_patch) {
        out_printf("The drive of \"%s\" has %llu bytes free; the edition and its distribution "
                   "patch need %llu (the edition, the patch's proof and the patch), so nothing "
                   "was written. Make room there and run again.\n",
                   kEditionFolder, static_cast<ull>(free), static_cast<ull>(needed));
    } else {
        out_printf("The drive of \"%s\" has %llu bytes free; the edition needs %llu, so nothing "
                   "was written. Make room there and run again.\n",
                   kEditionFolder, static_cast<ull>(free), static_cast<ull>(needed));
    }
    // No write has failed here; the disk-full code is used so that the run ends as it would have
    // if the copy had run out of room.
    return {static_cast<int>(kErrorDiskFull),
            "there is no room for the edition (" + error_words(kErrorDiskFull) + ")"};
}

// The old patch's names too: step 5 sets them aside and removes them, and a read-only one is the
// user's protection, refused here rather than found at the end.
StepResult free_edition_names(Handle original) {
    // Stops at the first name that cannot be freed. Names already dealt with are not restored, so
    // a link removed earlier in the loop stays removed.
    for (const char* path : {kHackableTrackPath, kDistributionPatchPath, kPatchNotePath}) {
        const NewFileResult freed = free_name(path, original);
        if (freed.code == kErrorSuccess) continue;
        say_not_created(path, freed);
        return {static_cast<int>(freed.code), std::string("\"") + path + "\" cannot be replaced (" +
                                                  not_created_words(freed) + ")"};
    }
    return {};
}

StepResult copy_original(DraftFile& draft, Handle original, FileRange skipped) {
    const NewFileResult result = draft.copy_from(original, skipped, original);
    // Tested before the general failure, so that Ctrl-C is not reported as a copy that went wrong.
    if (result.code == kErrorCancelled) return cancelled();
    if (result.code != kErrorSuccess) {
        out_printf("Copying \"%s\" to \"%s\" failed.\n", kOriginalTrackPath, kEditionDraftPath);
        // Only these two cases get the extra explanation; for other codes the line above and the
        // returned words have to do.
        if (result.code == kErrorAccessDenied || result.names_original) {
            say_not_created(kEditionDraftPath, result);
        }
        return copy_refused(result);
    }
    out_printf("Copied \"%s\" to \"%s\".\n", kOriginalTrackPath, kEditionDraftPath);
    return {};
}

}  // namespace talv
