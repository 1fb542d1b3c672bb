/*
 * Keeps an old patch in step with the edition it was made for. OldPatch renames the patch and its
 * note aside, then either puts them back or removes them, depending on how the edition's own
 * rename went; m_aside records which files this object really moved, so nothing else is touched.
 * The free functions at the end have no such way back: they delete a patch where it stands.
 */
#include "edition/build/old_patch.h"

#include <string>

#include "common/output.h"
#include "edition/build/xdelta.h"
#include "edition/run/held_original.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

// A row's place in kOldPatchNames is also its index in m_aside, which has room for two, so a third
// row needs a larger array.
struct AsideName {
    const char* path;
    const char* aside;
};

// clang-format off
constexpr AsideName kOldPatchNames[] = {
    {kDistributionPatchPath, "../english-cd/talvoren02.xdelta-old"},
    {kPatchNotePath,         "../english-cd/talvoren02.xdelta.txt-old"},
};
// clang-format on

StepResult remove_earlier(const char* path, Handle original) {
    // A name that is not there counts as removed, so a first run passes through without a message.
    const NewFileResult removed = remove_name(path, original);
    if (removed.code == kErrorSuccess || removed.code == kErrorFileNotFound) return {};
    out_printf("Unable to remove the earlier \"%s\" (%s); it was made for an earlier "
               "edition, so no patch is made now.\n",
               path, refusal_words(removed).c_str());
    return {static_cast<int>(removed.code), std::string("the earlier \"") + path +
                                                "\" could not be removed (" +
                                                refusal_words(removed) + ")"};
}

}  // namespace

StepResult OldPatch::set_aside() {
    for (std::size_t i = 0; i < std::size(kOldPatchNames); ++i) {
        const AsideName& name = kOldPatchNames[i];
        // A stale aside name (a run stopped in between) is replaced by the rename.
        const WinError moved = platform().move_file(name.path, name.aside);
        // No old file here is normal. Its flag stays false, so put_back and remove will both pass
        // it over.
        if (moved == kErrorFileNotFound) continue;
        // The rename gives only a bare code; name_refusal is asked, after a failure, for the
        // fuller reason used in the messages below.
        const NewFileResult freed = moved == kErrorSuccess
                                        ? NewFileResult{}
                                        : name_refusal(name.path, moved, m_original);
        if (freed.code != kErrorSuccess) {
            // Undoes the rows already moved: if the patch went aside but its note is refused, the
            // patch returns to its name. This runs before the message that says both were left as
            // they were.
            put_back();
            if (freed.names_original) {
                say_not_created(name.path, freed);
            } else {
                out_printf("Unable to remove \"%s\", made for the edition this build would "
                           "replace (%s); the old edition and its patch were left as they "
                           "were.\n",
                           name.path, refusal_words(freed).c_str());
            }
            return {static_cast<int>(freed.code), std::string("the old patch \"") + name.path +
                                                      "\" could not be removed (" +
                                                      refusal_words(freed) + ")"};
        }
        // Set only after a rename that took place, since put_back and remove act on this flag
        // alone.
        m_aside[i] = true;
    }
    return {};
}

// Harmless to call twice, which matters because set_aside calls it on failure and the destructor
// calls it again.
void OldPatch::put_back() {
    for (std::size_t i = 0; i < std::size(kOldPatchNames); ++i) {
        if (!m_aside[i]) continue;
        const AsideName& name = kOldPatchNames[i];
        if (const WinError code = platform().move_file(name.aside, name.path)) {
            out_printf("The old patch \"%s\" could not be put back (%s): it is \"%s\" now; "
                       "rename it back yourself.\n",
                       name.path, error_words(code).c_str(), name.aside);
        }
        // Cleared even when the rename back failed, so the destructor does not try again and
        // repeat the message; the user has been told where the file is.
        m_aside[i] = false;
    }
}

void OldPatch::remove() {
    for (std::size_t i = 0; i < std::size(kOldPatchNames); ++i) {
        if (!m_aside[i]) continue;
        // Cleared before the removal is tried. Otherwise a failed removal would let the destructor
        // put the old patch back beside the new edition it does not fit.
        m_aside[i] = false;
        const AsideName& name = kOldPatchNames[i];
        // Set aside by this run, so it is there: a name gone meanwhile is said too.
        if (const WinError code = remove_name(name.aside, m_original).code) {
            out_printf("The old \"%s\", made for the edition this build replaced, could not be "
                       "removed (%s): delete \"%s\" yourself.\n",
                       name.path, error_words(code).c_str(), name.aside);
            // One file that will not go does not spare the other: the loop carries on with the
            // next row.
            continue;
        }
        out_printf("Removed \"%s\", made for the edition this build replaces.\n", name.path);
    }
}

// The first refusal ends the work, so a patch can be gone while its note remains. The BIN patch
// comes last and is tried only when both others are out of the way.
StepResult remove_earlier_patch(Handle original, bool with_bin) {
    for (const AsideName& name : kOldPatchNames) {
        if (StepResult removed = remove_earlier(name.path, original); removed.stopped()) {
            return removed;
        }
    }
    return with_bin ? remove_earlier(kBinPatchPath, original) : StepResult{};
}

// Returns nothing because the new disc already stands: a leftover patch is reported but does not
// fail the build.
void remove_replaced_disc_patch(Handle original) {
    const NewFileResult removed = remove_name(kBinPatchPath, original);
    // Silent, unlike OldPatch::remove, because here nothing has shown that a BIN patch was ever
    // there.
    if (removed.code == kErrorFileNotFound) return;
    if (removed.code == kErrorSuccess) {
        out_printf("Removed \"%s\", made for the English disc this build replaced.\n",
                   kBinPatchPath);
        return;
    }
    out_printf("The old \"%s\", made for the English disc this build replaced, could not be "
               "removed (%s): delete it yourself.\n",
               kBinPatchPath, refusal_words(removed).c_str());
}

}  // namespace talv
